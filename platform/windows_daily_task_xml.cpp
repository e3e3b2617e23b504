// Reading a task's XML definition, as the scheduler tool lists it. Only the elements the
// daily task consists of are looked at; what the tool adds around them (registration
// details, settings) is passed over.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "platform/windows_daily_task.h"

namespace orv {
namespace {

struct Element {
  std::string_view name;
  std::string_view inner;  // the text between the opening and the closing tag
};

bool IsNameEnd(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

// Where the element whose opening tag ends at body (just after its '>') is closed: the
// position of its "</name", elements of the same name inside it counted. npos when it
// is not closed.
size_t ClosingTag(std::string_view xml, std::string_view name, size_t body) {
  int depth = 1;
  size_t at = body;
  while ((at = xml.find('<', at)) != std::string_view::npos) {
    const bool closing = at + 1 < xml.size() && xml[at + 1] == '/';
    const size_t start = at + (closing ? 2 : 1);
    if (xml.compare(start, name.size(), name) == 0 && start + name.size() < xml.size() &&
        IsNameEnd(xml[start + name.size()])) {
      const size_t end = xml.find('>', start);
      if (end == std::string_view::npos) return end;
      if (closing) {
        if (--depth == 0) return at;
      } else if (xml[end - 1] != '/') {
        ++depth;
      }
      at = end;
    } else {
      at = start;
    }
  }
  return std::string_view::npos;
}

// The elements that stand directly in content, in order; declarations, comments and
// text between them are passed over. False when a tag is not closed.
bool Children(std::string_view content, std::vector<Element>* children) {
  children->clear();
  size_t at = 0;
  while ((at = content.find('<', at)) != std::string_view::npos) {
    if (content.compare(at, 4, "<!--") == 0) {
      at = content.find("-->", at);
      if (at == std::string_view::npos) return false;
      continue;
    }
    if (at + 1 < content.size() && (content[at + 1] == '?' || content[at + 1] == '!')) {
      at = content.find('>', at);
      if (at == std::string_view::npos) return false;
      continue;
    }
    if (at + 1 < content.size() && content[at + 1] == '/') return false;
    size_t name_end = at + 1;
    while (name_end < content.size() && !IsNameEnd(content[name_end])) ++name_end;
    const size_t tag_end = content.find('>', name_end);
    if (tag_end == std::string_view::npos || name_end == at + 1) return false;
    const std::string_view name = content.substr(at + 1, name_end - at - 1);
    if (content[tag_end - 1] == '/') {
      children->push_back({name, std::string_view()});
      at = tag_end + 1;
      continue;
    }
    const size_t close = ClosingTag(content, name, tag_end + 1);
    if (close == std::string_view::npos) return false;
    children->push_back({name, content.substr(tag_end + 1, close - tag_end - 1)});
    at = content.find('>', close) + 1;
  }
  return true;
}

// The children of content named name.
std::vector<Element> Named(std::string_view content, std::string_view name) {
  std::vector<Element> all, named;
  if (!Children(content, &all)) return named;
  for (const Element& element : all) {
    if (element.name == name) named.push_back(element);
  }
  return named;
}

void AppendUtf8(uint32_t code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// An element's text with the XML escapes ("&amp;", "&#34;", "&#x22;") replaced and the
// blanks around it trimmed.
std::string Text(std::string_view inner) {
  std::string text;
  size_t at = 0;
  while (at < inner.size()) {
    const size_t semicolon = inner[at] == '&' ? inner.find(';', at) : std::string_view::npos;
    if (semicolon == std::string_view::npos) {
      text.push_back(inner[at++]);
      continue;
    }
    const std::string_view entity = inner.substr(at + 1, semicolon - at - 1);
    static const struct {
      const char* name;
      char value;
    } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    bool known = false;
    for (const auto& named : kNamed) {
      if (entity == named.name) {
        text.push_back(named.value);
        known = true;
      }
    }
    if (!known && entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x' || entity[1] == 'X';
      const std::string digits(entity.substr(hex ? 2 : 1));
      char* end = nullptr;
      const unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      if (!digits.empty() && *end == '\0' && code > 0 && code <= 0x10FFFF) {
        AppendUtf8(static_cast<uint32_t>(code), &text);
        known = true;
      }
    }
    if (known) {
      at = semicolon + 1;
    } else {
      text.push_back(inner[at++]);
    }
  }
  return TrimText(text);
}

// The text of the one child of content named name; false when there is none or more.
bool OnlyText(std::string_view content, std::string_view name, std::string* text) {
  const std::vector<Element> found = Named(content, name);
  if (found.size() != 1) return false;
  *text = Text(found[0].inner);
  return true;
}

bool TwoDigits(std::string_view text, size_t at, int* value) {
  if (at + 2 > text.size() || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' ||
      text[at + 1] > '9') {
    return false;
  }
  *value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  return true;
}

// The hour and minute of a start boundary "YYYY-MM-DDTHH:MM:SS" (a time zone or a
// fraction after it allowed).
bool StartTime(const std::string& boundary, int* hour, int* minute) {
  const size_t t = boundary.find('T');
  return t != std::string::npos && TwoDigits(boundary, t + 1, hour) && t + 3 < boundary.size() &&
         boundary[t + 3] == ':' && TwoDigits(boundary, t + 4, minute) && *hour < 24 && *minute < 60;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  return UpperAscii(a) == UpperAscii(b);
}

bool Fail(std::string* reason, const char* text) {
  *reason = text;
  return false;
}

}  // namespace

bool ParseTaskXml(std::string_view xml, DailyTask* task, std::string* reason) {
  const std::vector<Element> tasks = Named(xml, "Task");
  if (tasks.size() != 1) return Fail(reason, "is not a task definition the tool can list");
  const std::string_view body = tasks[0].inner;

  std::string enabled;
  const std::vector<Element> settings = Named(body, "Settings");
  if (settings.size() == 1 && OnlyText(settings[0].inner, "Enabled", &enabled) &&
      enabled == "false") {
    return Fail(reason, "is disabled");
  }

  const std::vector<Element> triggers = Named(body, "Triggers");
  std::vector<Element> each;
  if (triggers.size() != 1 || !Children(triggers[0].inner, &each) || each.empty()) {
    return Fail(reason, "has no trigger");
  }
  if (each.size() > 1) return Fail(reason, "has more than one trigger");
  if (each[0].name != "CalendarTrigger") return Fail(reason, "is not started at a time of day");
  const std::string_view trigger = each[0].inner;
  if (OnlyText(trigger, "Enabled", &enabled) && enabled == "false") {
    return Fail(reason, "has its trigger disabled");
  }
  const std::vector<Element> by_day = Named(trigger, "ScheduleByDay");
  std::string interval = "1";
  if (by_day.size() != 1 ||
      (!Named(by_day[0].inner, "DaysInterval").empty() &&
       !OnlyText(by_day[0].inner, "DaysInterval", &interval)) ||
      interval != "1") {
    return Fail(reason, "does not run every day");
  }
  std::string boundary;
  int hour = 0, minute = 0;
  if (!OnlyText(trigger, "StartBoundary", &boundary) || !StartTime(boundary, &hour, &minute)) {
    return Fail(reason, "has no start time");
  }

  const std::vector<Element> actions = Named(body, "Actions");
  std::vector<Element> steps;
  if (actions.size() != 1 || !Children(actions[0].inner, &steps) || steps.size() != 1 ||
      steps[0].name != "Exec") {
    return Fail(reason, "does not start one program");
  }
  std::string program, arguments;
  if (!OnlyText(steps[0].inner, "Command", &program) || program.empty()) {
    return Fail(reason, "does not start one program");
  }
  if (OnlyText(steps[0].inner, "Arguments", &arguments) && !arguments.empty()) {
    return Fail(reason, "starts its program with arguments");
  }
  if (program.size() >= 2 && program.front() == '"' && program.back() == '"') {
    program = program.substr(1, program.size() - 2);
  }
  if (program.empty() || program.find('"') != std::string::npos) {
    return Fail(reason, "does not start one program");
  }

  const std::vector<Element> principals = Named(body, "Principals");
  std::vector<Element> who;
  std::string user, level;
  if (principals.size() != 1 || !Children(principals[0].inner, &who) || who.size() != 1 ||
      !OnlyText(who[0].inner, "UserId", &user) ||
      !(user == "S-1-5-18" || EqualsIgnoringCase(user, "SYSTEM") ||
        EqualsIgnoringCase(user, "NT AUTHORITY\\SYSTEM")) ||
      !OnlyText(who[0].inner, "RunLevel", &level) || level != "HighestAvailable") {
    return Fail(reason, "does not run as SYSTEM with the highest rights");
  }

  task->program = program;
  task->hour = hour;
  task->minute = minute;
  return true;
}

}  // namespace orv
