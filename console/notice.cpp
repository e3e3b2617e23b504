#include "console/notice.h"

#include "console/run_log.h"
#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_query.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/text.h"

namespace orv {
namespace {}  // namespace

std::string NoticeNotSent(const std::string& reason) {
  ConsoleLine("Buckslip NOT Sent.");
  ConsoleLine("### " + reason);
  return reason;
}

std::string SendBuckslip(RunState& state) {
  try {
    // A run that stopped before connecting has nothing to send with.
    if (!state.Connection || !state.NoticeQuery) throw Error("no database connection");
    TFBQuery& query = *state.NoticeQuery;
    query.Close();
    query.SetConnection(state.Connection.get());
    query.SetKeyGenerator("GEN_BUCKSLIPS_ID");
    query.SetIndexFieldNames("PK_ID");
    query.SetKeyFields("PK_ID");
    query.SetGeneratorStep(1);
    query.SetSQL("Select * from BuckSlips");
    query.ExecuteSelect();
    query.AppendRow();
    query.FieldByName("ToCol").SetAsString(state.Plan.notify_user);
    query.FieldByName("FromCol").SetAsString("Scheduled ORV Backup");
    query.FieldByName("Subject").SetAsString(state.FailureFlag ? "Scheduled Backup FAILED"
                                                               : "Scheduled Backup SUCCESS.");
    query.FieldByName("Urgent").SetAsString("Y");
    query.FieldByName("MsgRead").SetAsString("N");
    query.FieldByName("MsgDate").SetAsDateTime(Env::Current()->Now());
    query.FieldByName("Remarks").SetAsString(state.CompletionMessage);
    query.StoreRow();
    query.Close();
    ConsoleLine("Buckslip Sent.");
    return std::string();
  } catch (const std::exception& error) {
    return NoticeNotSent(OnOneLine(DescribeError(error)));
  }
}

}  // namespace orv
