/*
 * Builds the byte blocks passed to the client library and reads the answers it returns. Items are
 * written as an item byte, a length and the value bytes, with one-byte lengths for DPB/SPB items
 * and 16-bit lengths in the backup request. AppendInt16 and AppendInt32 write integers low byte
 * first. The parsers check the leading item and every length against the answer's size before
 * reading, and throw on any mismatch.
 */
#include "fbaccess/parameter_blocks.h"

#include <ibase.h>

#include "platform/error.h"
#include "platform/text.h"

namespace orv {
namespace {

// An empty value is left out entirely, item byte included.
void AppendShortItem(std::string& buffer, char item, const std::string& value) {
  if (value.empty()) return;
  buffer += item;
  // One length byte: longer values are cut, as a longer one cannot be described.
  const size_t length = std::min<size_t>(value.size(), 255);
  buffer += static_cast<char>(length);
  buffer.append(value, 0, length);
}

// An item without a value: the item and a zero length.
void AppendFlagItem(std::string& buffer, char item) {
  // Used for switches whose presence alone carries the meaning.
  buffer += item;
  buffer += '\0';
}

void AppendLongItem(std::string& buffer, char item, const std::string& value) {
  // Here the length field is 16 bits, and a longer value throws instead of being cut.
  if (value.size() > 65535) throw Error("Start parameters missing or incorrect");
  buffer += item;
  AppendInt16(buffer, static_cast<uint16_t>(value.size()));
  buffer += value;
}

// Reads length bytes starting at position, low byte first: 0x34 0x12 gives 0x1234. The caller has
// to check the bounds.
uint32_t ReadUInt(std::string_view bytes, size_t position, size_t length) {
  uint32_t value = 0;
  for (size_t i = 0; i < length; ++i) {
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[position + i])) << (8 * i);
  }
  return value;
}

}  // namespace

void AppendInt16(std::string& buffer, uint16_t value) {
  // Low byte first: 0x1234 becomes 0x34, then 0x12.
  buffer += static_cast<char>(value & 0xFF);
  buffer += static_cast<char>(value >> 8);
}

void AppendInt32(std::string& buffer, uint32_t value) {
  for (int i = 0; i < 4; ++i) buffer += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string BuildDpb(const std::string& user, const std::string& password,
                     const std::string& charset, const std::string& role) {
  // The version byte has to come first in the block.
  std::string dpb(1, isc_dpb_version1);
  // The UTF-8 file name flag is always sent, whatever the other arguments are.
  AppendFlagItem(dpb, isc_dpb_utf8_filename);
  AppendShortItem(dpb, isc_dpb_user_name, user);
  AppendShortItem(dpb, isc_dpb_password, password);
  AppendShortItem(dpb, isc_dpb_lc_ctype, charset);
  AppendShortItem(dpb, isc_dpb_sql_role_name, role);
  return dpb;
}

std::string BuildTpb(IsolationLevel isolation, bool read_only) {
  std::string tpb(1, isc_tpb_version3);
  // Read committed uses record version and no wait, and snapshot uses no wait. Table stability
  // sends only consistency, with no wait mode item.
  switch (isolation) {
    case IsolationLevel::iblReadCommitted:
      tpb += {isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
      break;
    case IsolationLevel::iblSnapshot:
      tpb += {isc_tpb_concurrency, isc_tpb_nowait};
      break;
    case IsolationLevel::iblTableStability:
      tpb += isc_tpb_consistency;
      break;
  }
  // The access mode is always the last item.
  tpb += read_only ? isc_tpb_read : isc_tpb_write;
  return tpb;
}

std::string BuildSpb(const std::string& user, const std::string& password) {
  // The SPB opens with two bytes: the version item and the current version.
  std::string spb{isc_spb_version, isc_spb_current_version};
  AppendFlagItem(spb, isc_spb_utf8_filename);
  AppendShortItem(spb, isc_spb_user_name, user);
  AppendShortItem(spb, isc_spb_password, password);
  return spb;
}

std::string ServiceManagerName(const std::string& server, TFBProtocol protocol) {
  switch (protocol) {
    case TFBProtocol::NetBEUI:
      return "\\\\" + server + "\\service_mgr";
    case TFBProtocol::SPX:
      return server + "@service_mgr";
    case TFBProtocol::TCP:
      break;
  }
  // TCP with no server names the local manager: "" gives "service_mgr", and "db1" gives
  // "db1:service_mgr".
  return server.empty() ? "service_mgr" : server + ":service_mgr";
}

std::string BuildBackupRequest(const std::string& database, uint32_t options, bool verbose,
                               int32_t blocking_factor, const std::vector<std::string>& files) {
  // The request starts with the action byte.
  std::string request(1, isc_action_svc_backup);
  if (!database.empty()) AppendLongItem(request, isc_spb_dbname, database);
  // Options are always sent, even when 0.
  request += static_cast<char>(isc_spb_options);
  AppendInt32(request, options);
  if (verbose) request += static_cast<char>(isc_spb_verbose);
  // A factor of zero or less means none is sent.
  if (blocking_factor > 0) {
    request += static_cast<char>(isc_spb_bkp_factor);
    AppendInt32(request, static_cast<uint32_t>(blocking_factor));
  }
  // A file name is sent whole: "=", blanks and any other byte are part of the path.
  for (const std::string& file : files) {
    // Names that are empty after trimming are skipped, and every other name is sent untrimmed.
    if (!TrimText(file).empty()) AppendLongItem(request, isc_spb_bkp_file, file);
  }
  return request;
}

int ParseDialectAnswer(std::string_view answer) {
  // Without the dialect item at the start, the answer is taken as dialect 1.
  if (answer.empty() || static_cast<unsigned char>(answer[0]) != isc_info_db_sql_dialect) {
    return 1;
  }
  // At least the item byte and the 2-byte length have to be there.
  if (answer.size() < 3) throw Error("Unsupported length");
  const uint32_t length = ReadUInt(answer, 1, 2);
  if (length != 0 && length != 1 && length != 2 && length != 4) {
    throw Error("Unsupported length");
  }
  // For the answer item, 0x01 0x00, 0x03 the length is 1 and the result is 3.
  if (answer.size() < 3 + length) throw Error("Unsupported length");
  switch (length) {
    case 0:
      return 0;
    case 1:
      return static_cast<unsigned char>(answer[3]);
    case 2:
      // Two-byte and four-byte values are read as signed.
      return static_cast<int16_t>(ReadUInt(answer, 3, 2));
    default:
      return static_cast<int32_t>(ReadUInt(answer, 3, 4));
  }
}

bool ParseRunningAnswer(std::string_view answer) {
  // The item byte plus a 4-byte value needs at least 5 bytes.
  if (answer.size() < 5 || static_cast<unsigned char>(answer[0]) != isc_info_svc_running) {
    throw Error("Unexpected Output buffer value");
  }
  return ReadUInt(answer, 1, 4) == 1;
}

std::string ParseLineAnswer(std::string_view answer) {
  if (answer.size() < 3 || static_cast<unsigned char>(answer[0]) != isc_info_svc_line) {
    throw Error("Unexpected Output buffer value");
  }
  // The length is read as signed 16 bits, so values above 32767 become negative and are refused.
  const int16_t length = static_cast<int16_t>(ReadUInt(answer, 1, 2));
  // A size of at least length+4 keeps index 3+length inside the answer, and that byte has to be
  // isc_info_end.
  if (length < 0 || answer.size() < static_cast<size_t>(length) + 4 ||
      answer[3 + length] != isc_info_end) {
    throw Error("Unexpected Output buffer value");
  }
  // The text runs from after the item and length bytes, and a length of 0 gives the empty line.
  return std::string(answer.substr(3, length));
}

}  // namespace orv
