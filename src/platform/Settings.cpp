// The settings store: a tree of keys kept in memory, each product's part
// mirrored in its own file.
#include "platform/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/detail/Backend.h"

namespace platform {
namespace {

// File header: these four bytes, then the format version; parse rejects any other version.
constexpr char kMagic[4] = {'L', 'S', 'E', 'T'};
constexpr std::uint32_t kFormatVersion = 1;
// Longest value name RegSetValueEx accepts, within the 16-bit length the file stores for names.
constexpr std::size_t kMaxNameBytes = 16383;
// A key's whole path must fit the file's 16-bit length field.
constexpr std::size_t kMaxPathBytes = 16383;

// name keeps the spelling of the last write; the map that holds the value is keyed by the
// lower-cased name.
struct Value {
  std::string name;
  std::uint32_t type = REG_NONE;
  std::vector<std::uint8_t> bytes;
};

// A node of the tree; lookup is case-insensitive through the lower-case map keys, while name keeps
// the spelling used when the node was created.
struct Key {
  std::string name;
  std::map<std::string, std::unique_ptr<Key>> children;  // by lower-case name
  std::map<std::string, Value> values;                   // by lower-case name
};

using Path = std::vector<std::string>;  // original-case components

// All settings state; every member is touched only with mutex held.
struct Store {
  std::mutex mutex;
  Key root;
  // Each open handle maps to the absolute path it was opened on, not to a node, so it survives
  // reloads and resolves afresh on every call; once its key is deleted, calls on it report not
  // found.
  std::map<SettingsKey, Path> handles;
  // Handles count up from 1 and are not reused, even across resets.
  SettingsKey next_handle = 1;
  // When set, nothing is read from or written to files.
  bool memory_only = false;
  std::string config_root;  // empty: from the environment
  std::set<std::string> loaded;  // products read from their files (lower-case prefix)
  // Makes the next file save stop after the temp file is synced and before it replaces
  // settings.dat.
  bool interrupt_next = false;
};

Store& store() {
  // Allocated once and never deleted, so it stays usable during static destruction.
  static Store* s = new Store();
  return *s;
}

std::string lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool valid_component(const std::string& c) {
  // Rejects names that could not serve as a folder name: empty, a single or double dot, over 255
  // bytes, or holding control bytes.
  if (c.empty() || c == "." || c == ".." || c.size() > 255) return false;
  for (unsigned char ch : c)
    if (ch < 0x20 || ch == 0x7F) return false;
  return true;
}

// Splits a key path; a trailing separator is allowed, other empty names are not.
bool split(const std::string& text, Path* out) {
  out->clear();
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' || c == '/') {
      if (!valid_component(cur)) return false;
      out->push_back(cur);
      cur.clear();
      // Stops at a final separator, so the empty remainder after it is not checked.
      if (i + 1 == text.size()) return true;
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) {
    if (!valid_component(cur)) return false;
    out->push_back(cur);
  }
  return true;
}

bool path_fits(const Path& p) {
  std::size_t n = 0;
  // Counts each name plus one separator byte.
  for (const std::string& c : p) n += c.size() + 1;
  return n <= kMaxPathBytes;
}

bool resolve_parent(Store& s, SettingsKey parent, Path* base) {
  // The three predefined roots all resolve to the empty path, so they share one tree.
  if (parent == HKEY_CURRENT_USER || parent == HKEY_LOCAL_MACHINE || parent == HKEY_CLASSES_ROOT) {
    base->clear();
    return true;
  }
  auto it = s.handles.find(parent);
  if (it == s.handles.end()) return false;
  *base = it->second;
  return true;
}

// The product prefix a path belongs to (0 when it is kept in memory only).
std::size_t product_length(const Path& p) {
  if (p.size() < 2 || lower(p[0]) != "software") return 0;
  return p.size() >= 3 ? 3 : 2;
}

// An explicit root wins; then XDG_CONFIG_HOME, then HOME/.config, each only when absolute; empty
// means no file can be used.
std::string config_root(Store& s) {
  if (!s.config_root.empty()) return s.config_root;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config";
  return std::string();
}

std::string product_folder(Store& s, const Path& p, std::size_t n) {
  std::string root = config_root(s);
  if (root.empty()) return std::string();
  // Skips the leading Software name and uses the spelling of the components in p, e.g.
  // root/Acme/Game.
  for (std::size_t i = 1; i < n; ++i) root += "/" + p[i];
  return root;
}

std::string prefix_id(const Path& p, std::size_t n) {
  std::string id;
  // Lower-cased with a separator after each name, e.g. software\acme\game\, so any spelling of one
  // product matches in loaded.
  for (std::size_t i = 0; i < n; ++i) id += lower(p[i]) + "\\";
  return id;
}

// Case-insensitive walk of the first count names; null when any is missing, and count 0 returns k
// itself.
Key* find(Key* k, const Path& p, std::size_t count) {
  for (std::size_t i = 0; i < count && k; ++i) {
    auto it = k->children.find(lower(p[i]));
    k = it == k->children.end() ? nullptr : it->second.get();
  }
  return k;
}

// Creates each missing node along the path with the given spelling; existing nodes keep theirs.
// created is set only when some node is new and is never cleared here.
Key* create(Key* k, const Path& p, std::size_t count, bool* created) {
  for (std::size_t i = 0; i < count; ++i) {
    auto& slot = k->children[lower(p[i])];
    if (!slot) {
      slot = std::make_unique<Key>();
      slot->name = p[i];
      if (created) *created = true;
    }
    k = slot.get();
  }
  return k;
}

// ---- File form -------------------------------------------------------------

void put_u16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_u32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_text(std::vector<std::uint8_t>& b, const std::string& s) {
  // The length prefix is 16 bits; callers keep names and paths within 16383 bytes.
  put_u16(b, static_cast<std::uint32_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

// Writes one record per key: its path relative to the product key, the value count, then for each
// value its name, type, size and bytes; children follow depth-first in lower-case order, and count
// tracks the records written.
void serialise_key(const Key& k, const std::string& rel, bool with_children,
                   std::vector<std::uint8_t>& out, std::uint32_t* count) {
  put_text(out, rel);
  put_u32(out, static_cast<std::uint32_t>(k.values.size()));
  for (const auto& v : k.values) {
    put_text(out, v.second.name);
    put_u32(out, v.second.type);
    put_u32(out, static_cast<std::uint32_t>(v.second.bytes.size()));
    out.insert(out.end(), v.second.bytes.begin(), v.second.bytes.end());
  }
  ++*count;
  // A two-level vendor key stores only its own values, since each product below it has its own
  // file.
  if (!with_children) return;
  for (const auto& c : k.children)
    serialise_key(*c.second, rel.empty() ? c.second->name : rel + "\\" + c.second->name, true, out,
                  count);
}

class Reader {
 public:
  Reader(const std::vector<std::uint8_t>& b) : b_(b) {}
  bool u16(std::uint32_t* v) {
    // pos_ never passes the buffer size, so the subtraction cannot wrap; a read fails rather than
    // run past the end.
    if (b_.size() - pos_ < 2) return false;
    *v = static_cast<std::uint32_t>(b_[pos_]) | (static_cast<std::uint32_t>(b_[pos_ + 1]) << 8);
    pos_ += 2;
    return true;
  }
  bool u32(std::uint32_t* v) {
    if (b_.size() - pos_ < 4) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) *v |= static_cast<std::uint32_t>(b_[pos_ + static_cast<std::size_t>(i)]) << (8 * i);
    pos_ += 4;
    return true;
  }
  bool bytes(std::size_t n, const std::uint8_t** p) {
    if (b_.size() - pos_ < n) return false;
    *p = b_.data() + pos_;
    pos_ += n;
    return true;
  }
  bool text(std::string* s) {
    std::uint32_t n = 0;
    const std::uint8_t* p = nullptr;
    if (!u16(&n) || !bytes(n, &p)) return false;
    s->assign(reinterpret_cast<const char*>(p), n);
    return true;
  }
  bool done() const { return pos_ == b_.size(); }

 private:
  const std::vector<std::uint8_t>& b_;
  std::size_t pos_ = 0;
};

// Parses a product file into a fresh key; false (nothing kept) when damaged.
bool parse(const std::vector<std::uint8_t>& data, Key* into) {
  Reader r(data);
  const std::uint8_t* magic = nullptr;
  std::uint32_t version = 0, keys = 0;
  if (!r.bytes(4, &magic) || std::memcmp(magic, kMagic, 4) != 0) return false;
  if (!r.u32(&version) || version != kFormatVersion || !r.u32(&keys)) return false;
  // Each key takes at least 6 bytes, which caps the count by the size.
  if (keys > data.size() / 6) return false;
  // Built into a local tree so a failure anywhere leaves into untouched.
  Key result;
  for (std::uint32_t i = 0; i < keys; ++i) {
    std::string rel;
    std::uint32_t nvalues = 0;
    // Likewise each value takes at least 10 bytes: name length, type and size.
    if (!r.text(&rel) || !r.u32(&nvalues) || nvalues > data.size() / 10) return false;
    Path p;
    if (!split(rel, &p)) return false;
    // An empty relative path puts values on the product key itself; repeated paths merge, and a
    // later value with the same lower-cased name replaces an earlier one.
    Key* k = create(&result, p, p.size(), nullptr);
    for (std::uint32_t v = 0; v < nvalues; ++v) {
      Value val;
      std::uint32_t size = 0;
      const std::uint8_t* bytes = nullptr;
      if (!r.text(&val.name) || !r.u32(&val.type) || !r.u32(&size)) return false;
      if (size > kMaxSettingsValueBytes || !r.bytes(size, &bytes)) return false;
      val.bytes.assign(bytes, bytes + size);
      k->values[lower(val.name)] = std::move(val);
    }
  }
  // Bytes left after the last record count as damage.
  if (!r.done()) return false;
  // Only children and values move; the name of into is kept.
  into->children = std::move(result.children);
  into->values = std::move(result.values);
  return true;
}

// Returns false only when the file cannot be opened, so a missing file reads as absent.
bool read_file(const std::string& path, std::vector<std::uint8_t>* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) {
    out->insert(out->end(), buf, buf + n);
    if (out->size() > 64u * 1024u * 1024u) break;  // no settings file is this large
  }
  std::fclose(f);
  return true;
}

bool make_folders(const std::string& path) {
  std::string cur;
  for (std::size_t i = 0; i < path.size(); ++i) {
    cur.push_back(path[i]);
    // Makes each prefix ending at a slash, skipping the root slash, then the full path; e.g.
    // /h/u/Acme tries /h/, /h/u/ and /h/u/Acme. Folders that already exist are accepted.
    if ((path[i] == '/' && i > 0) || i + 1 == path.size()) {
      if (::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

// Loads the product a path belongs to, once per run.
void ensure_loaded(Store& s, const Path& p) {
  const std::size_t n = product_length(p);
  if (n == 0 || s.memory_only) return;
  const std::string id = prefix_id(p, n);
  // The product is marked before any reading, so a missing or damaged file is not retried on later
  // calls.
  if (!s.loaded.insert(id).second) return;
  const std::string folder = product_folder(s, p, n);
  if (folder.empty()) return;
  std::vector<std::uint8_t> data;
  if (!read_file(folder + "/settings.dat", &data)) return;
  Key parsed;
  if (!parse(data, &parsed)) return;  // a damaged file reads as empty
  bool created = false;
  // File contents replace what memory held for the product key; a vendor key takes only values,
  // since its children are products loaded from their own files.
  Key* k = create(&s.root, p, n, &created);
  k->values = std::move(parsed.values);
  if (n == 3) k->children = std::move(parsed.children);
}

// Rewrites the whole file for the product containing p and returns the result; non-product paths
// and memory-only mode succeed at once.
std::int32_t save(Store& s, const Path& p) {
  const std::size_t n = product_length(p);
  if (n == 0 || s.memory_only) {
    // The interrupt flag is consumed here too, so it applies only to the very next save call of
    // any kind.
    s.interrupt_next = false;
    return ERROR_SUCCESS;
  }
  const std::string folder = product_folder(s, p, n);
  if (folder.empty()) return ERROR_WRITE_FAULT;
  Key* k = find(&s.root, p, n);
  std::vector<std::uint8_t> out(kMagic, kMagic + 4);
  put_u32(out, kFormatVersion);
  // The key count is written as zero and patched once serialisation has counted the records.
  const std::size_t count_at = out.size();
  put_u32(out, 0);
  std::uint32_t count = 0;
  // A missing product key writes a header with zero keys.
  if (k) serialise_key(*k, std::string(), n == 3, out, &count);
  for (int i = 0; i < 4; ++i) out[count_at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count >> (8 * i));
  if (!make_folders(folder)) return ERROR_WRITE_FAULT;
  const std::string final_path = folder + "/settings.dat";
  const std::string temp_path = final_path + ".tmp";
  // Written to a sibling temp file first; O_NOFOLLOW refuses to open through a symlink at that
  // name.
  int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return ERROR_WRITE_FAULT;
  std::size_t done = 0;
  // Loops over partial writes; any error or zero-byte write removes the temp file.
  while (done < out.size()) {
    const ssize_t w = ::write(fd, out.data() + done, out.size() - done);
    if (w <= 0) {
      ::close(fd);
      ::unlink(temp_path.c_str());
      return ERROR_WRITE_FAULT;
    }
    done += static_cast<std::size_t>(w);
  }
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced) {
    ::unlink(temp_path.c_str());
    return ERROR_WRITE_FAULT;
  }
  // Leaves the synced temp file in place and settings.dat unchanged.
  if (s.interrupt_next) {
    s.interrupt_next = false;
    return ERROR_WRITE_FAULT;  // as if the process stopped here
  }
  // The rename replaces settings.dat in one step, so readers see either the old or the new file.
  if (::rename(temp_path.c_str(), final_path.c_str()) != 0) {
    ::unlink(temp_path.c_str());
    return ERROR_WRITE_FAULT;
  }
  return ERROR_SUCCESS;
}

// Drops the tree, all handles and the loaded marks; next_handle keeps counting.
void clear_locked(Store& s) {
  s.root.children.clear();
  s.root.values.clear();
  s.handles.clear();
  s.loaded.clear();
  s.interrupt_next = false;
}

}  // namespace

// Opens only an existing key below a root; a root itself gives not found. Each successful call
// issues a new handle.
std::int32_t RegOpenKeyEx(SettingsKey parent, const std::string& sub_key, std::uint32_t,
                          std::uint32_t, SettingsKey* out) {
  if (!out) return ERROR_INVALID_PARAMETER;
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  Path base, rel;
  if (!resolve_parent(s, parent, &base)) return ERROR_INVALID_HANDLE;
  if (!split(sub_key, &rel)) return ERROR_INVALID_PARAMETER;
  base.insert(base.end(), rel.begin(), rel.end());
  // The product must be loaded before lookup, or keys held only in its file would be missed.
  ensure_loaded(s, base);
  Key* k = find(&s.root, base, base.size());
  if (!k || base.empty()) return ERROR_FILE_NOT_FOUND;
  const SettingsKey h = s.next_handle++;
  s.handles[h] = base;
  *out = h;
  return ERROR_SUCCESS;
}

std::int32_t RegCreateKeyEx(SettingsKey parent, const std::string& sub_key, std::uint32_t,
                            std::uint32_t, SettingsKey* out, std::uint32_t* disposition) {
  if (!out) return ERROR_INVALID_PARAMETER;
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  Path base, rel;
  if (!resolve_parent(s, parent, &base)) return ERROR_INVALID_HANDLE;
  if (!split(sub_key, &rel)) return ERROR_INVALID_PARAMETER;
  base.insert(base.end(), rel.begin(), rel.end());
  // Rejects a request naming only a root, and paths too long for the file's length field.
  if (base.empty() || !path_fits(base)) return ERROR_INVALID_PARAMETER;
  ensure_loaded(s, base);
  bool created = false;
  create(&s.root, base, base.size(), &created);
  // Only creating a node writes the file; opening an existing key does not.
  if (created) {
    const std::int32_t r = save(s, base);
    if (r != ERROR_SUCCESS) return r;
  }
  const SettingsKey h = s.next_handle++;
  s.handles[h] = base;
  *out = h;
  // disposition may be null.
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

std::int32_t RegCloseKey(SettingsKey key) {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Closing leaves the key itself untouched.
  return s.handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

std::int32_t RegSetValueEx(SettingsKey key, const std::string& name, std::uint32_t type,
                           const void* data, std::uint32_t size) {
  // A zero size with null data stores an empty value.
  if (size > kMaxSettingsValueBytes || (size > 0 && !data) || name.size() > kMaxNameBytes)
    return ERROR_INVALID_PARAMETER;
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.handles.find(key);
  if (it == s.handles.end()) return ERROR_INVALID_HANDLE;
  ensure_loaded(s, it->second);
  Key* k = find(&s.root, it->second, it->second.size());
  if (!k) return ERROR_FILE_NOT_FOUND;
  Value v;
  v.name = name;
  v.type = type;
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (size) v.bytes.assign(p, p + size);
  // Replaces any value whose name matches case-insensitively, taking the new spelling; the change
  // stays in memory even when the save fails.
  k->values[lower(name)] = std::move(v);
  return save(s, it->second);
}

// With data null it reports the size; with too small a buffer it returns more-data and the needed
// size, e.g. a 12-byte value with *size 8 leaves *size at 12. type may be null in every case.
std::int32_t RegQueryValueEx(SettingsKey key, const std::string& name, std::uint32_t* type,
                             void* data, std::uint32_t* size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.handles.find(key);
  if (it == s.handles.end()) return ERROR_INVALID_HANDLE;
  ensure_loaded(s, it->second);
  Key* k = find(&s.root, it->second, it->second.size());
  if (!k) return ERROR_FILE_NOT_FOUND;
  auto v = k->values.find(lower(name));
  if (v == k->values.end()) return ERROR_FILE_NOT_FOUND;
  const auto n = static_cast<std::uint32_t>(v->second.bytes.size());
  if (type) *type = v->second.type;
  if (!data) {
    if (size) *size = n;
    return ERROR_SUCCESS;
  }
  if (*size < n) {
    *size = n;
    return ERROR_MORE_DATA;
  }
  if (n) std::memcpy(data, v->second.bytes.data(), n);
  *size = n;
  return ERROR_SUCCESS;
}

std::int32_t RegDeleteValue(SettingsKey key, const std::string& name) {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.handles.find(key);
  if (it == s.handles.end()) return ERROR_INVALID_HANDLE;
  ensure_loaded(s, it->second);
  Key* k = find(&s.root, it->second, it->second.size());
  if (!k || k->values.erase(lower(name)) == 0) return ERROR_FILE_NOT_FOUND;
  return save(s, it->second);
}

std::int32_t RegDeleteKey(SettingsKey parent, const std::string& sub_key) {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  Path base, rel;
  if (!resolve_parent(s, parent, &base)) return ERROR_INVALID_HANDLE;
  // An empty subkey is refused, so a root or the handle's own key cannot be removed this way.
  if (!split(sub_key, &rel) || rel.empty()) return ERROR_INVALID_PARAMETER;
  base.insert(base.end(), rel.begin(), rel.end());
  ensure_loaded(s, base);
  Key* above = find(&s.root, base, base.size() - 1);
  // above is the parent node, kept for erasing the entry.
  Key* k = above ? find(above, Path{base.back()}, 1) : nullptr;
  if (!k) return ERROR_FILE_NOT_FOUND;
  // Only keys without children can be removed.
  if (!k->children.empty()) return ERROR_ACCESS_DENIED;
  // For a product or vendor key itself, the file is rewritten with no values before the node is
  // removed, and that save's result is returned.
  if (product_length(base) == base.size() && !s.memory_only) {
    // Removing a product key itself empties its file.
    k->values.clear();
    const std::int32_t r = save(s, base);
    above->children.erase(lower(base.back()));
    return r;
  }
  above->children.erase(lower(base.back()));
  // Otherwise the containing product's file is rewritten without the key.
  return save(s, base);
}

namespace scripted {

// An empty root switches to memory only; otherwise files live under the given root.
void reset_settings(const std::string& config_root) {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  clear_locked(s);
  s.config_root = config_root;
  s.memory_only = config_root.empty();
}

// Arms the flag consumed by the next save.
void interrupt_next_settings_write() {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.interrupt_next = true;
}

// Drops the in-memory tree and loaded marks but keeps handles, so the next call on a handle
// re-reads its product file by path.
void reload_settings() {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.root.children.clear();
  s.root.values.clear();
  s.loaded.clear();
}

}  // namespace scripted

namespace detail {

// Clears everything and goes back to files under the config folder taken from the environment.
void settings_use_default_location() {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  clear_locked(s);
  s.config_root.clear();
  s.memory_only = false;
}

}  // namespace detail
}  // namespace platform
