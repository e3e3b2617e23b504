// The archive verification tests' files: a backup file and a small document tree.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/test_env.h"

namespace orv {

inline std::string InvoiceText(size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) {
    text += "Invoice " + std::to_string(i * 7919 % 100000) + " paid by customer " +
            std::to_string(i % 313) + "\r\n";
  }
  return text.substr(0, size);
}

class ArchiveVerifyTest : public ::testing::Test {
 protected:
  ArchiveVerifyTest() {
    backup_ = InvoiceText(300000);
    dir_.Write("src/ORVBackup.fbk", backup_);
    dir_.Write("src/DOCMAN/letter.doc", InvoiceText(5000));
    dir_.Write("src/DOCMAN/scan.pdf", RandomBytes(70000, 3));
  }
  TestEnv env_;
  TempFolder dir_;
  std::string backup_;
};

}  // namespace orv
