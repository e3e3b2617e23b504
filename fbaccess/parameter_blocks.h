// The byte layouts exchanged with the client library, as pure functions: the database
// parameter block (DPB), the transaction parameter block (TPB), the service parameter
// block (SPB), the backup request, and the readers of the server's info answers.
// All multi-byte numbers are little-endian; lengths of DPB/SPB items are one byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fbaccess/connection_string.h"

namespace orv {

// DPB: 0x01, the flag that file names are UTF-8 (0x4D, length 0), then user name (0x1C),
// password (0x1D), character set (0x30) and SQL role (0x3C), each only when not empty,
// as item, length, bytes. Nothing else is sent.
std::string BuildDpb(const std::string& user, const std::string& password,
                     const std::string& charset, const std::string& role);

enum class IsolationLevel { iblReadCommitted, iblSnapshot, iblTableStability };

// TPB: version 3, the isolation's items, and write (0x09) or read (0x08).
std::string BuildTpb(IsolationLevel isolation, bool read_only);

// SPB: 0x02 0x02, the flag that file names in requests are UTF-8 (0x76, length 0), then
// user name (0x1C) and password (0x1D) when not empty.
std::string BuildSpb(const std::string& user, const std::string& password);

// The name of the service manager of a server: "server:service_mgr" (TCP),
// "service_mgr" for the local one (TCP with no server), "\\server\service_mgr"
// (NetBEUI), "server@service_mgr" (SPX).
std::string ServiceManagerName(const std::string& server, TFBProtocol protocol);

// Backup switches (bits of isc_spb_options).
enum TFBBackupOption : uint32_t {
  boIgnoreChecksums = 0x01,
  boIgnoreLimbo = 0x02,
  boMetadataOnly = 0x04,
  boNoGarbageCollection = 0x08,
  boOldMetadataDesc = 0x10,
  boNonTransportable = 0x20,
  boConvertExtTables = 0x40,
};

// The backup request: 0x01; the database (0x6A, 16-bit length) when not empty; the
// options (0x6C, 32 bits, also when 0); 0x6B when verbose; the blocking factor (0x06,
// 32 bits) when above 0; then each backup file that is not blank, whole (a "=" in a
// folder name is part of the path): 0x05, 16-bit length, bytes.
// Raises "Start parameters missing or incorrect" for a name over 65535 bytes.
std::string BuildBackupRequest(const std::string& database, uint32_t options, bool verbose,
                               int32_t blocking_factor, const std::vector<std::string>& files);

// The SQL dialect from the answer to isc_info_db_sql_dialect: 1 when the answer does not
// start with the item; otherwise the value of the 16-bit length L (0 gives 0, 1, 2 or 4
// bytes). Other lengths raise "Unsupported length".
int ParseDialectAnswer(std::string_view answer);

// The running flag from the answer to isc_info_svc_running (true when the 32-bit value
// is 1). Raises "Unexpected Output buffer value" when the answer starts otherwise.
bool ParseRunningAnswer(std::string_view answer);

// A line from the answer to isc_info_svc_line. An empty line means the output ended.
// Raises "Unexpected Output buffer value" when the answer does not start with the item
// or the text is not followed by isc_info_end (as when the answer was cut short).
std::string ParseLineAnswer(std::string_view answer);

// Appends integers to a byte buffer.
void AppendInt16(std::string& buffer, uint16_t value);
void AppendInt32(std::string& buffer, uint32_t value);

}  // namespace orv
