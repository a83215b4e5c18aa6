// RunMount on libfuse3's low-level interface: every answer comes from the shelf in memory, and
// entries and attributes travel with the folder listings (readdirplus), so that walking a
// million entries costs a round trip per listing buffer instead of one per entry.
#define FUSE_USE_VERSION 34
#include <fuse_lowlevel.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "tapeshelf/mount/Mount.h"
#include "tapeshelf/mount/MountPoint.h"
#include "tapeshelf/mount/ShelfTree.h"
#include "tapeshelf/serve/ShelfKeeper.h"

namespace tapeshelf::mount {

namespace {

// How often the catalogues are looked at for changes. What the kernel is told of a node never
// changes while the node's number lives (a catalogue read again gets new numbers), so the
// kernel keeps names, attributes and folder listings for as long as it likes, and is told at
// once what a changed shelf makes wrong: a walk repeated costs no round trip to the mount.
constexpr std::chrono::milliseconds kWatchInterval{500};
constexpr double kCacheSeconds = 30 * 86400.0;
// What reading a file's content gives: the content is on a tape, not in any drive.
constexpr int kContentOnTape = ENOMEDIUM;

class Mounted {
 public:
  Mounted(serve::ShelfKeeper& keeper, Owner who) : keeper_(keeper), who_(who) { Renew(); }

  // The tree in service; requests hold it for as long as they answer.
  std::shared_ptr<const ShelfTree> Current() const {
    std::lock_guard lock(lock_);
    return tree_;
  }
  // The lookups' caches live in the tree, and only the thread that answers the kernel (one) uses them.
  std::shared_ptr<ShelfTree> CurrentForLookup() const {
    std::lock_guard lock(lock_);
    return tree_;
  }

  void Serve(fuse_session* link) { link_ = link; }

  // Looks at the catalogues every interval until Stop, and puts a changed shelf in service.
  void Watch() {
    std::unique_lock lock(stopLock_);
    while (!stopSignal_.wait_for(lock, kWatchInterval, [&] { return stopping_; })) {
      lock.unlock();
      // A look that fails (no memory to read a catalogue grown huge) keeps the shelf in service.
      try {
        if (keeper_.Refresh()) {
          const std::shared_ptr<const ShelfTree> before = Renew();
          Invalidate(*before, *Current());
        }
      } catch (const std::exception&) {
      }
      lock.lock();
    }
  }
  void Stop() {
    std::lock_guard lock(stopLock_);
    stopping_ = true;
    stopSignal_.notify_all();
  }

 private:
  // Makes the tree of the keeper's shelf, names the catalogues newly found damaged, and gives
  // the tree it replaced.
  std::shared_ptr<const ShelfTree> Renew() {
    std::shared_ptr<const serve::Shelf> shelf = keeper_.Current();
    std::set<std::string> damaged;
    for (const serve::DamagedCatalogue& d : shelf->Damaged) {
      std::string line = "tapeshelf: " + d.Catalogue + ": " + d.Fault + "\n";
      if (reported_.count(line) == 0) std::fputs(line.c_str(), stderr);
      damaged.insert(std::move(line));
    }
    reported_ = std::move(damaged);
    auto next = std::make_shared<ShelfTree>(std::move(shelf), Current().get(), who_);
    {
      std::lock_guard lock(lock_);
      tree_.swap(next);
    }
#ifdef __GLIBC__
    // The readers' threads leave the buffers of whole catalogue files free in their heaps; a
    // mount lives long, so the pages go back to the system.
    malloc_trim(0);
#endif
    return next;
  }

  // Tells the kernel what it keeps that `after` changed: the top folder's listing, the names of
  // tapes that went, came or were read again, and the folders of the tapes that went (a
  // program holding one open is told it is stale). Sent from this thread, never from within
  // a request: the kernel may hold the folder a request is about.
  void Invalidate(const ShelfTree& before, const ShelfTree& after) {
    if (!link_) return;
    fuse_lowlevel_notify_inval_inode(link_, kTopInode, 0, 0);
    const auto was = before.TapeFolders(), is = after.TapeFolders();
    const std::set<std::pair<std::string, Inode>> kept(is.begin(), is.end()), had(was.begin(), was.end());
    for (const auto& named : was)
      if (kept.count(named) == 0) fuse_lowlevel_notify_inval_entry(link_, kTopInode, named.first.c_str(), named.first.size());
    for (const auto& named : is)
      if (had.count(named) == 0) fuse_lowlevel_notify_inval_entry(link_, kTopInode, named.first.c_str(), named.first.size());
    for (const Inode folder : before.FoldersLeftOutOf(after)) fuse_lowlevel_notify_inval_inode(link_, folder, 0, 0);
  }

  serve::ShelfKeeper& keeper_;
  Owner who_;
  fuse_session* link_ = nullptr;
  mutable std::mutex lock_;  // guards tree_
  std::shared_ptr<ShelfTree> tree_;
  std::set<std::string> reported_;  // the damaged catalogues already named

  std::mutex stopLock_;
  std::condition_variable stopSignal_;
  bool stopping_ = false;
};

Mounted& StateOf(fuse_req_t request) { return *static_cast<Mounted*>(fuse_req_userdata(request)); }

fuse_entry_param EntryOf(Inode node, const struct stat& attributes) {
  fuse_entry_param e{};
  e.ino = node;
  e.attr = attributes;
  e.attr_timeout = kCacheSeconds;
  e.entry_timeout = kCacheSeconds;
  return e;
}

void Init(void*, fuse_conn_info* connection) {
  // Listings always carry the attributes: a walk never asks entry by entry.
  if (connection->capable & FUSE_CAP_READDIRPLUS) connection->want |= FUSE_CAP_READDIRPLUS;
  connection->want &= ~unsigned(FUSE_CAP_READDIRPLUS_AUTO);
}

void Lookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
  const std::shared_ptr<ShelfTree> tree = StateOf(request).CurrentForLookup();
  struct stat a {};
  const std::optional<Inode> node = tree->Lookup(parent, name);
  if (!node || !tree->Attributes(*node, a)) {
    // A negative answer is kept as long as a positive one.
    fuse_entry_param none{};
    none.entry_timeout = kCacheSeconds;
    fuse_reply_entry(request, &none);
    return;
  }
  const fuse_entry_param e = EntryOf(*node, a);
  fuse_reply_entry(request, &e);
}

void GetAttributes(fuse_req_t request, fuse_ino_t node, fuse_file_info*) {
  struct stat a {};
  if (!StateOf(request).Current()->Attributes(node, a)) {
    fuse_reply_err(request, ESTALE);
    return;
  }
  fuse_reply_attr(request, &a, kCacheSeconds);
}

void Forget(fuse_req_t request, fuse_ino_t, uint64_t) { fuse_reply_none(request); }
void ForgetMany(fuse_req_t request, size_t, fuse_forget_data*) { fuse_reply_none(request); }

void Open(fuse_req_t request, fuse_ino_t, fuse_file_info*) {
  // Writes are refused by the read-only mount already; a read would need the tape.
  fuse_reply_err(request, kContentOnTape);
}

void OpenFolder(fuse_req_t request, fuse_ino_t node, fuse_file_info* info) {
  const std::shared_ptr<const ShelfTree> tree = StateOf(request).Current();
  struct stat a {};
  if (!tree->Attributes(node, a)) {
    fuse_reply_err(request, ESTALE);
    return;
  }
  if (!tree->IsFolder(node)) {
    fuse_reply_err(request, ENOTDIR);
    return;
  }
  // The kernel keeps the listing (it is told when a change makes it wrong).
  info->cache_readdir = 1;
  info->keep_cache = 1;
  fuse_reply_open(request, info);
}

void List(fuse_req_t request, fuse_ino_t folder, size_t size, off_t from, bool plus) {
  const std::shared_ptr<const ShelfTree> tree = StateOf(request).Current();
  std::unique_ptr<char[]> buffer(new char[size]);
  std::size_t used = 0;
  const bool fresh = tree->List(folder, std::size_t(from), [&](const std::string& name, Inode node,
                                                               const struct stat& a, std::size_t next) {
    char* at = buffer.get() + used;
    const std::size_t left = size - used;
    std::size_t needed;
    if (plus) {
      fuse_entry_param e = EntryOf(node, a);
      // "." and ".." name folders the kernel knows already; only real entries are counted.
      if (name == "." || name == "..") e.ino = 0;
      needed = fuse_add_direntry_plus(request, at, left, name.c_str(), &e, off_t(next));
    } else {
      needed = fuse_add_direntry(request, at, left, name.c_str(), &a, off_t(next));
    }
    if (needed > left) return false;
    used += needed;
    return true;
  });
  if (!fresh) {
    fuse_reply_err(request, ESTALE);
    return;
  }
  fuse_reply_buf(request, buffer.get(), used);
}

void ReadFolder(fuse_req_t request, fuse_ino_t folder, size_t size, off_t from, fuse_file_info*) {
  List(request, folder, size, from, false);
}
void ReadFolderPlus(fuse_req_t request, fuse_ino_t folder, size_t size, off_t from, fuse_file_info*) {
  List(request, folder, size, from, true);
}

void GetAttribute(fuse_req_t request, fuse_ino_t node, const char* name, size_t size) {
  const std::optional<std::string> value = StateOf(request).Current()->Attribute(node, name);
  if (!value) fuse_reply_err(request, ENODATA);
  else if (size == 0) fuse_reply_xattr(request, value->size());
  else if (size < value->size()) fuse_reply_err(request, ERANGE);
  else fuse_reply_buf(request, value->data(), value->size());
}

void ListAttributes(fuse_req_t request, fuse_ino_t node, size_t size) {
  std::string names;
  for (const std::string& name : StateOf(request).Current()->AttributeNames(node)) names.append(name).push_back('\0');
  if (size == 0) fuse_reply_xattr(request, names.size());
  else if (size < names.size()) fuse_reply_err(request, ERANGE);
  else fuse_reply_buf(request, names.data(), names.size());
}

void FileSystemFigures(fuse_req_t request, fuse_ino_t) {
  const std::shared_ptr<const ShelfTree> tree = StateOf(request).Current();
  const serve::Shelf& shelf = tree->Shelf();
  struct statvfs figures {};
  figures.f_bsize = figures.f_frsize = 512;
  figures.f_blocks = (shelf.Total.Bytes + 511) / 512;
  figures.f_files = shelf.Total.Entries + shelf.Tapes.size() + 1;
  figures.f_namemax = 255;
  fuse_reply_statfs(request, &figures);
}

const fuse_lowlevel_ops kOperations = [] {
  fuse_lowlevel_ops ops{};
  ops.init = Init;
  ops.lookup = Lookup;
  ops.forget = Forget;
  ops.forget_multi = ForgetMany;
  ops.getattr = GetAttributes;
  ops.open = Open;
  ops.opendir = OpenFolder;
  ops.readdir = ReadFolder;
  ops.readdirplus = ReadFolderPlus;
  ops.getxattr = GetAttribute;
  ops.listxattr = ListAttributes;
  ops.statfs = FileSystemFigures;
  return ops;
}();

// Owns the link to the kernel and undoes each step of mounting in reverse.
struct KernelLink {
  fuse_session* Handle = nullptr;
  bool Mounted = false, Signals = false;
  ~KernelLink() {
    if (Signals) fuse_remove_signal_handlers(Handle);
    if (Mounted) fuse_session_unmount(Handle);
    if (Handle) fuse_session_destroy(Handle);
  }
};

}  // namespace

int RunMount(const MountRequest& request) {
  if (const auto fault = MountPointFault(request.MountPoint)) {
    std::fprintf(stderr, "tapeshelf: %s: %s\n", request.MountPoint.c_str(), fault->c_str());
    return 2;
  }
  if (const auto fault = FuseDeviceFault()) {
    std::fprintf(stderr, "tapeshelf: %s\n", fault->c_str());
    return 2;
  }

  // The shelf is looked at again from a detached process too, which runs in "/": its paths
  // are taken whole (and so its catalogues' attributes name them wherever they are read).
  std::vector<std::string> paths;
  for (const std::string& path : request.Paths) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    paths.push_back(error ? path : absolute.lexically_normal().string());
  }
  // A file system has no searches: the tapes go without the name index.
  serve::ShelfKeeper keeper(paths, request.Jobs, false);
  Mounted state(keeper, {::getuid(), ::getgid(), std::time(nullptr)});
  const std::shared_ptr<const ShelfTree> firstTree = state.Current();
  const serve::Shelf& first = firstTree->Shelf();

  // Mount options: read-only, the modes checked by the kernel, and names for the mount table.
  const char* options[] = {"tapeshelf", "-o", "ro,default_permissions,fsname=tapeshelf,subtype=tapeshelf"};
  fuse_args arguments = FUSE_ARGS_INIT(3, const_cast<char**>(options));
  KernelLink link;
  link.Handle = fuse_session_new(&arguments, &kOperations, sizeof kOperations, &state);
  fuse_opt_free_args(&arguments);
  if (!link.Handle) {
    std::fputs("tapeshelf: cannot set up the link to the FUSE kernel module\n", stderr);
    return 2;
  }
  if (fuse_set_signal_handlers(link.Handle) != 0) {
    std::fputs("tapeshelf: cannot take the stop signals\n", stderr);
    return 2;
  }
  link.Signals = true;
  // SIGINT and SIGTERM end the loop; the terminal's hang-up does not end a detached mount.
  if (request.Daemon) signal(SIGHUP, SIG_IGN);
  if (fuse_session_mount(link.Handle, request.MountPoint.c_str()) != 0) {
    std::fprintf(stderr, "tapeshelf: %s: cannot mount\n", request.MountPoint.c_str());
    return 2;
  }
  link.Mounted = true;
  std::printf("tapeshelf: %zu %s, %llu entries mounted on %s", first.Tapes.size(),
              first.Tapes.size() == 1 ? "tape" : "tapes", static_cast<unsigned long long>(first.Total.Entries),
              request.MountPoint.c_str());
  if (!first.Damaged.empty()) std::printf(", %zu damaged", first.Damaged.size());
  std::printf("\n%s\n", request.Daemon ? "Unmount with fusermount3 -u." : "Unmount with Ctrl+C or fusermount3 -u.");
  std::fflush(stdout);
  // Detach before any thread starts: only the calling thread lives on in the child.
  if (request.Daemon && fuse_daemonize(0) != 0) return 2;

  // The watcher (and the readers it starts) leave the stop signals to the thread that answers the kernel.
  sigset_t stopSignals, previous;
  sigemptyset(&stopSignals);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, s);
  pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
  state.Serve(link.Handle);
  std::thread watcher([&state] { state.Watch(); });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);

  // The loop ends with 0 when unmounted from outside, with the signal's number when stopped
  // by one, and with an error's negative number when serving failed.
  const int served = fuse_session_loop(link.Handle);
  state.Stop();
  watcher.join();
  if (served < 0) {
    std::fprintf(stderr, "tapeshelf: serving the mount failed: %s\n", std::strerror(-served));
    return 2;
  }
  return 0;
}

}  // namespace tapeshelf::mount
