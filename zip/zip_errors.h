// The zip writer's own errors. Each carries an integer error code beside its message;
// the zip-specific ones, the staging buffer's included, descend from EZipArchiveError.
#pragma once

#include <string>

#include "platform/error.h"

namespace orv {

class EArchiveError : public Error {
 public:
  EArchiveError(std::string message, int code) : Error(std::move(message)), code_(code) {}
  const char* TypeName() const override { return "EArchiveError"; }
  int Code() const { return code_; }

 private:
  int code_;
};

class EZipArchiveError : public EArchiveError {
 public:
  using EArchiveError::EArchiveError;
  const char* TypeName() const override { return "EZipArchiveError"; }
};

// Declares NAME below BASE with a fixed error code and the message it usually carries.
#define ORV_DECLARE_ARCHIVE_ERROR(NAME, BASE, CODE, DEFAULT_MESSAGE)                         \
  class NAME : public BASE {                                                                 \
   public:                                                                                   \
    static constexpr int kCode = CODE;                                                       \
    explicit NAME(std::string message = DEFAULT_MESSAGE) : BASE(std::move(message), CODE) {} \
    const char* TypeName() const override { return #NAME; }                                  \
  }

ORV_DECLARE_ARCHIVE_ERROR(EUserAbort, EArchiveError, 9, "Process aborted by user");
ORV_DECLARE_ARCHIVE_ERROR(ENoSuchDirectory, EArchiveError, 15, "Directory does not exist");
ORV_DECLARE_ARCHIVE_ERROR(ESourceFileNotFound, EArchiveError, 21, "File not found");
ORV_DECLARE_ARCHIVE_ERROR(ENoArchive, EArchiveError, 23,
                          "Archive does not exist - Filename is blank");
ORV_DECLARE_ARCHIVE_ERROR(EUnhandledArchiveType, EArchiveError, 28, "Unhandled Archive Type");

ORV_DECLARE_ARCHIVE_ERROR(EZipSpanOverwrite, EZipArchiveError, 12,
                          "Cannot update an existing spanned disk set");
ORV_DECLARE_ARCHIVE_ERROR(EZipInvalid, EZipArchiveError, 24, "Invalid file - not a zip file");

// The staging buffer's errors; their messages name the swap file or the origin given.
ORV_DECLARE_ARCHIVE_ERROR(EVMSInvalidOrigin, EZipArchiveError, 101, "");
ORV_DECLARE_ARCHIVE_ERROR(EVMSErrorOpenSwap, EZipArchiveError, 102, "");
ORV_DECLARE_ARCHIVE_ERROR(EVMSSeekFail, EZipArchiveError, 103, "");
ORV_DECLARE_ARCHIVE_ERROR(EVMSReadFail, EZipArchiveError, 104, "");
ORV_DECLARE_ARCHIVE_ERROR(EVMSWriteFail, EZipArchiveError, 105, "");

#undef ORV_DECLARE_ARCHIVE_ERROR

}  // namespace orv
