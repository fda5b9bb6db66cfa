// The C writer's entry points over ArchiveBuilder. Nothing escapes them:
// memory that runs out is a status.
#include <memory>
#include <new>

#include "create/archive_builder.h"
#include "zefarchiver/writer_c.h"

// The handle a host holds. It contains the builder itself, so deleting the handle runs the
// builder's destructor, which leaves nothing of an archive not closed.
struct zef_writer {
  explicit zef_writer(const zef_writer_options& options) : builder(options) {}
  zef::ArchiveBuilder builder;
};

namespace {

bool ValidLevel(int level) { return level >= 0 && level <= 9; }

// The options to use: the defaults for null; false when a value is out of range.
bool TakeOptions(const zef_writer_options* given, zef_writer_options* options) {
  // A given struct replaces the defaults as a whole, with no merging by field: one that is all
  // zeros asks for level 0, not 6.
  zef_writer_options_init(options);
  if (given != nullptr) *options = *given;
  return ValidLevel(options->level);
}

// The settings to use: the defaults for null; false when out of range.
bool TakeSettings(const zef_entry_settings* given, zef_entry_settings* settings) {
  zef_entry_settings_init(settings);
  if (given != nullptr) *settings = *given;
  // Besides 0 to 9, -1 passes, the level zef_entry_settings_init sets; -2 and 10 are refused.
  return settings->level == -1 || ValidLevel(settings->level);
}

// The shared frame of the add calls: it checks the handle and settings, then runs add on its own
// copy of the settings. The callbacks use writer without a check because null is turned away here
// first. Telling a failure also happens inside the try, so memory running out there is a status
// too. The writer is not freed on failure; the host still has to close or abort it.
template <typename Add>
int Guarded(zef_writer* writer, const zef_entry_settings* given, Add add) {
  zef_entry_settings settings;
  if (writer == nullptr || !TakeSettings(given, &settings)) return ZEF_ERR_ARGUMENT;
  try {
    return add(settings);
  } catch (const std::bad_alloc&) {
    return ZEF_ERR_NO_MEMORY;
  }
}

}  // namespace

extern "C" {

void zef_writer_options_init(zef_writer_options* options) {
  if (options == nullptr) return;
  *options = zef_writer_options{};
  // The fields not set here stay zero from the value-initialisation above.
  options->level = 6;
  options->utc_times = 1;
  options->threads = 1;
}

void zef_entry_settings_init(zef_entry_settings* settings) {
  if (settings == nullptr) return;
  *settings = zef_entry_settings{};
  settings->level = -1;
}

int zef_writer_open(const char* path, const zef_writer_options* given, zef_writer** writer,
                    int* system_error) {
  int error = 0;
  // Both outputs are cleared before the arguments are checked, so even a refused call leaves a
  // null writer and error 0.
  if (system_error != nullptr) *system_error = 0;
  if (writer != nullptr) *writer = nullptr;
  zef_writer_options options;
  if (path == nullptr || writer == nullptr || !TakeOptions(given, &options))
    return ZEF_ERR_ARGUMENT;
  try {
    // Held by the unique_ptr until the open succeeds; on a failed status or an exception the
    // half-made writer is destroyed and the host gets no handle.
    std::unique_ptr<zef_writer> made(new zef_writer(options));
    const int status = made->builder.OpenPath(path, &error);
    // Called while the builder still exists, since a failed open destroys it on return.
    made->builder.TellOpenFailure(status, path);
    if (system_error != nullptr) *system_error = status == ZEF_OK ? 0 : error;
    if (status == ZEF_OK) *writer = made.release();
    return status;
  } catch (const std::bad_alloc&) {
    return ZEF_ERR_NO_MEMORY;
  }
}

int zef_writer_open_stream(zef_write_function write, void* context, const zef_writer_options* given,
                           zef_writer** writer) {
  if (writer != nullptr) *writer = nullptr;
  zef_writer_options options;
  if (write == nullptr || writer == nullptr || !TakeOptions(given, &options))
    return ZEF_ERR_ARGUMENT;
  try {
    std::unique_ptr<zef_writer> made(new zef_writer(options));
    // Unlike the open by path, this one tells no message and hands back no system error.
    const int status = made->builder.OpenStream(write, context);
    if (status == ZEF_OK) *writer = made.release();
    return status;
  } catch (const std::bad_alloc&) {
    return ZEF_ERR_NO_MEMORY;
  }
}

int zef_writer_add_file(zef_writer* writer, const char* source_path, const char* name,
                        const zef_entry_settings* settings) {
  if (source_path == nullptr || name == nullptr) return ZEF_ERR_ARGUMENT;
  return Guarded(writer, settings, [&](const zef_entry_settings& s) {
    const int status = writer->builder.AddFile(source_path, name, s);
    writer->builder.TellFailure(status, source_path);
    return status;
  });
}

int zef_writer_add_bytes(zef_writer* writer, const char* name, const void* data, size_t size,
                         const zef_entry_settings* settings) {
  // Null data is accepted only with size 0.
  if (name == nullptr || (data == nullptr && size != 0)) return ZEF_ERR_ARGUMENT;
  return Guarded(writer, settings, [&](const zef_entry_settings& s) {
    const int status = writer->builder.AddBytes(name, data, size, s);
    writer->builder.TellFailure(status, name);
    return status;
  });
}

int zef_writer_add_folder(zef_writer* writer, const char* name,
                          const zef_entry_settings* settings) {
  if (name == nullptr) return ZEF_ERR_ARGUMENT;
  return Guarded(writer, settings, [&](const zef_entry_settings& s) {
    const int status = writer->builder.AddFolder(name, s);
    writer->builder.TellFailure(status, name);
    return status;
  });
}

int zef_writer_add_link(zef_writer* writer, const char* name, const char* target,
                        const zef_entry_settings* settings) {
  if (name == nullptr || target == nullptr) return ZEF_ERR_ARGUMENT;
  return Guarded(writer, settings, [&](const zef_entry_settings& s) {
    const int status = writer->builder.AddLink(name, target, s);
    writer->builder.TellFailure(status, name);
    return status;
  });
}

int zef_writer_close(zef_writer* writer) {
  if (writer == nullptr) return ZEF_ERR_ARGUMENT;
  // Ownership is taken before Close runs, so the handle is freed whatever the status, even when
  // memory runs out. After this call the host must neither use it nor pass it to zef_writer_abort.
  std::unique_ptr<zef_writer> owned(writer);
  try {
    return owned->builder.Close();
  } catch (const std::bad_alloc&) {
    return ZEF_ERR_NO_MEMORY;
  }
}

// The builder's destructor does the discarding; a null writer is harmless to delete.
void zef_writer_abort(zef_writer* writer) { delete writer; }

}  // extern "C"
