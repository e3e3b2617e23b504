// The typed errors of the whole system. Every error carries the type name that the
// logs print ("EFBError", "EIniFileException", "Exception", ...) and its message;
// callers catch by type and log TypeName() and Message().
#pragma once

#include <exception>
#include <string>

namespace orv {

// A plain error: type name "Exception".
class Error : public std::exception {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  virtual const char* TypeName() const { return "Exception"; }
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Declares an error class NAME derived from BASE whose logged type name is "NAME".
#define ORV_DECLARE_ERROR(NAME, BASE)                       \
  class NAME : public BASE {                                \
   public:                                                  \
    using BASE::BASE;                                       \
    const char* TypeName() const override { return #NAME; } \
  }

// "<type name>: <message>" of an error of this system, "Exception: <what>" of any other,
// as the logs show an error.
inline std::string DescribeError(const std::exception& error) {
  if (const auto* typed = dynamic_cast<const Error*>(&error)) {
    return std::string(typed->TypeName()) + ": " + typed->Message();
  }
  return std::string("Exception: ") + error.what();
}

// Errors of files and streams raised by the platform layer and the layers above it.
ORV_DECLARE_ERROR(EInOutError, Error);
ORV_DECLARE_ERROR(EStreamError, Error);
ORV_DECLARE_ERROR(EFOpenError, EStreamError);
ORV_DECLARE_ERROR(EFCreateError, EStreamError);
ORV_DECLARE_ERROR(EReadError, EStreamError);
ORV_DECLARE_ERROR(EWriteError, EStreamError);
ORV_DECLARE_ERROR(EConvertError, Error);

}  // namespace orv
