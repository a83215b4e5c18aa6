// The native stand-in for the registry below HKEY_CURRENT_USER: one text file, named by the
// environment variable KASSET_REGISTRY (else ".kasset-registry" in the home folder), read on
// every call and rewritten whole through a temporary file and a rename on every change, so
// that a test process and a plugin it has loaded always see the same values.
//
// The file holds one line per key ("key <path>") and per value
// ("value <path> <name> <text|number|binary> <data>", fields separated by tabs). Every field
// is escaped: bytes outside printable ASCII, "%" and tab are written as "%XX".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kasset/platform/Platform.h"
#include "kasset/platform/PosixInternal.h"
#include "text/Ascii.h"

namespace platform {

namespace {

struct StoredValue {
  std::string Key;
  std::string Name;
  RegValue Value;
};

struct Store {
  std::vector<std::string> Keys;
  std::vector<StoredValue> Values;
};

std::string StoreFile() {
  const char* named = std::getenv("KASSET_REGISTRY");
  if (named != nullptr && *named != '\0') return named;
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return std::string(home) + "/.kasset-registry";
  return TempFolder() + "kasset-registry";
}

// "\Software\\Far\" and "Software\Far" name the same key.
std::string NormalKey(const std::string& keyPath) {
  std::string key;
  for (char c : keyPath) {
    if (c == '\\' && (key.empty() || key.back() == '\\')) continue;
    key += c;
  }
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return key;
}

std::string Escape(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E || c == '%') {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0x0F];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::optional<std::string> Unescape(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      plain += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = text::HexDigit(text[i + 1]), low = text::HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    plain += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return plain;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

const char* TypeName(RegValueType type) {
  switch (type) {
    case RegValueType::Text: return "text";
    case RegValueType::Number: return "number";
    case RegValueType::Binary: return "binary";
  }
  return "binary";
}

// A missing file is an empty store; lines that cannot be read are passed over.
Store ReadStore() {
  Store store;
  std::ifstream file(StoreFile(), std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> fields = SplitTabs(line);
    if (fields.size() == 2 && fields[0] == "key") {
      if (auto key = Unescape(fields[1])) store.Keys.push_back(NormalKey(*key));
    } else if (fields.size() == 5 && fields[0] == "value") {
      auto key = Unescape(fields[1]), name = Unescape(fields[2]), data = Unescape(fields[4]);
      if (!key || !name || !data) continue;
      RegValue value;
      if (fields[3] == "text") value.Type = RegValueType::Text;
      else if (fields[3] == "number") value.Type = RegValueType::Number;
      else if (fields[3] == "binary") value.Type = RegValueType::Binary;
      else continue;
      value.Data = *data;
      store.Values.push_back(StoredValue{NormalKey(*key), *name, value});
    }
  }
  return store;
}

bool WriteStore(const Store& store) {
  std::ostringstream text;
  text << "# KASSET registry values (HKEY_CURRENT_USER)\n";
  for (const std::string& key : store.Keys) text << "key\t" << Escape(key) << "\n";
  for (const StoredValue& stored : store.Values)
    text << "value\t" << Escape(stored.Key) << "\t" << Escape(stored.Name) << "\t"
         << TypeName(stored.Value.Type) << "\t" << Escape(stored.Value.Data) << "\n";
  const std::string contents = text.str();

  const std::string target = StoreFile();
  const std::string temporary = target + "." + std::to_string(::getpid()) + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// Holds an advisory lock on a file beside the store for one read-change-write, so that two
// processes changing values at the same time do not lose each other's change.
class StoreLock {
 public:
  StoreLock() {
    fd_ = ::open((StoreFile() + ".lock").c_str(), O_RDWR | O_CREAT, 0666);
    if (fd_ < 0) return;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (::fcntl(fd_, F_SETLKW, &lock) != 0 && errno == EINTR) {
    }
  }
  ~StoreLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  int fd_ = -1;
};

bool HasKey(const Store& store, const std::string& key) {
  for (const std::string& known : store.Keys)
    if (posix::EqualNoCase(known, key)) return true;
  return false;
}

// Adds the key and every parent of it that the store does not hold yet.
void AddKey(Store& store, const std::string& key) {
  for (std::size_t end = 0; end != std::string::npos;) {
    end = key.find('\\', end + 1);
    const std::string prefix = key.substr(0, end);
    if (!prefix.empty() && !HasKey(store, prefix)) store.Keys.push_back(prefix);
  }
}

}  // namespace

std::optional<RegValue> RegistryRead(const std::string& keyPath, const std::string& name) {
  const std::string key = NormalKey(keyPath);
  const Store store = ReadStore();
  for (const StoredValue& stored : store.Values)
    if (posix::EqualNoCase(stored.Key, key) && posix::EqualNoCase(stored.Name, name)) return stored.Value;
  return std::nullopt;
}

bool RegistryWrite(const std::string& keyPath, const std::string& name, const RegValue& value) {
  const std::string key = NormalKey(keyPath);
  StoreLock lock;
  Store store = ReadStore();
  AddKey(store, key);
  bool replaced = false;
  for (StoredValue& stored : store.Values) {
    if (posix::EqualNoCase(stored.Key, key) && posix::EqualNoCase(stored.Name, name)) {
      stored.Value = value;  // the value keeps the spelling it was created with
      replaced = true;
      break;
    }
  }
  if (!replaced) store.Values.push_back(StoredValue{key, name, value});
  return WriteStore(store);
}

bool RegistryWriteText(const std::string& keyPath, const std::string& name, const std::string& text) {
  return RegistryWrite(keyPath, name, RegValue{RegValueType::Text, text});
}

}  // namespace platform
