// While a Utf8CharacterType lives, the calling thread's character type locale is UTF-8
// (C.UTF-8), whatever locale the process is in. File names on this platform are UTF-8;
// a library that converts file names through the character type (the Firebird client
// library does, and a scheduled job runs in the C locale, which knows only ASCII) then
// takes them as they are. Other threads and the other locale categories are untouched.
#pragma once

namespace orv {

class Utf8CharacterType {
 public:
  Utf8CharacterType();
  ~Utf8CharacterType();
  Utf8CharacterType(const Utf8CharacterType&) = delete;
  Utf8CharacterType& operator=(const Utf8CharacterType&) = delete;

 private:
  void* previous_ = nullptr;  // the thread's locale before, restored at the end
  void* utf8_ = nullptr;      // the locale in force meanwhile; null when none could be made
};

}  // namespace orv
