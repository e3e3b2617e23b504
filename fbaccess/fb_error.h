// The errors of the Firebird access layer.
//
//  - EDatabaseError: misuse of a connection or query ("Database name missing",
//    "Field 'X' not found", ...).
//  - EFBError: a call of the client library failed; carries the server's texts. Its
//    message is every text of the status vector, each preceded by a carriage return
//    (character 13), so it always begins with one when there is any text.
//  - plain orv::Error ("Exception"): the client library could not be loaded, an entry
//    point is missing, or an answer of the server had an unexpected shape.
#pragma once

#include <cstdint>
#include <string>

#include "platform/error.h"

namespace orv {

ORV_DECLARE_ERROR(EDatabaseError, Error);
ORV_DECLARE_ERROR(EDBAccessError, EDatabaseError);

class EFBError : public EDBAccessError {
 public:
  EFBError(std::string message, int32_t sql_code, int32_t isc_code)
      : EDBAccessError(std::move(message)), sql_code_(sql_code), isc_code_(isc_code) {}
  const char* TypeName() const override { return "EFBError"; }

  // isc_sqlcode of the status vector.
  int32_t SqlCode() const { return sql_code_; }
  // The primary Firebird error number (second element of the status vector).
  int32_t IscCode() const { return isc_code_; }

 private:
  int32_t sql_code_;
  int32_t isc_code_;
};

// Firebird error numbers that mean the connection to the server is gone.
bool IsLostConnectionError(int32_t isc_code);

}  // namespace orv
