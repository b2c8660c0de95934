// zlib inflation of gzip members for the input scanner.
#include "model/gzip.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

namespace zelto {

namespace {

constexpr size_t kCompressedBlock = size_t{1} << 16;
constexpr int kGzipWindow = 15 + 16;  // largest window, gzip wrapper only

}  // namespace

struct GzipStream {
  z_stream Z{};
  std::vector<unsigned char> Input;  // compressed bytes; Z.next_in points into it
  uint64_t FileBytes = 0;            // compressed bytes taken from the file so far
  bool FileEnded = false;
  bool BetweenMembers = false;  // a member ended; another may follow
  bool Finished = false;
  ~GzipStream() { inflateEnd(&Z); }
};

void GzipStreamDeleter::operator()(GzipStream* stream) const {
  delete stream;
}

bool IsGzipMagic(std::string_view head) {
  return head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0x1F &&
         static_cast<unsigned char>(head[1]) == 0x8B;
}

GzipStreamPtr StartGzip(std::string_view first) {
  GzipStreamPtr stream(new (std::nothrow) GzipStream);
  if (!stream) return nullptr;
  try {
    stream->Input.assign(first.begin(), first.end());
    stream->Input.reserve(std::max(first.size(), kCompressedBlock));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  stream->FileBytes = first.size();
  if (inflateInit2(&stream->Z, kGzipWindow) != Z_OK) return nullptr;
  stream->Z.next_in = stream->Input.data();
  stream->Z.avail_in = static_cast<uInt>(stream->Input.size());
  return stream;
}

uint64_t CompressedBytesDecoded(const GzipStream& stream) {
  return stream.FileBytes - stream.Z.avail_in;
}

namespace {

// Moves the unread compressed bytes to the front and reads more after them.
// False after a read error (its errno in `error`).
bool ReadMore(GzipStream& s, std::FILE* file, int& error) {
  const size_t left = s.Z.avail_in;
  if (left > 0) std::memmove(s.Input.data(), s.Z.next_in, left);
  s.Input.resize(std::max(s.Input.capacity(), kCompressedBlock));
  errno = 0;
  const size_t got = std::fread(s.Input.data() + left, 1, s.Input.size() - left, file);
  s.Input.resize(left + got);
  s.FileBytes += got;
  s.Z.next_in = s.Input.data();
  s.Z.avail_in = static_cast<uInt>(s.Input.size());
  if (got == 0 || left + got < s.Input.capacity()) {
    if (std::ferror(file)) {
      error = errno > 0 ? errno : EIO;
      std::clearerr(file);
      return false;
    }
    if (std::feof(file)) s.FileEnded = true;
  }
  return true;
}

// After a member: true when another member follows (the stream is reset for
// it), false when the data ends here. Needs the next two bytes.
bool NextMember(GzipStream& s, std::FILE* file, GzipRead& result) {
  while (s.Z.avail_in < 2 && !s.FileEnded) {
    if (!ReadMore(s, file, result.ReadError)) return false;
  }
  const std::string_view head(reinterpret_cast<const char*>(s.Z.next_in), s.Z.avail_in);
  if (!IsGzipMagic(head)) return false;
  inflateReset(&s.Z);
  s.BetweenMembers = false;
  return true;
}

}  // namespace

GzipRead InflateInto(GzipStream& s, std::FILE* file, char* out, size_t outSize) {
  GzipRead result;
  if (s.Finished) {
    result.Ended = true;
    return result;
  }
  s.Z.next_out = reinterpret_cast<unsigned char*>(out);
  s.Z.avail_out = static_cast<uInt>(outSize);
  while (s.Z.avail_out > 0) {
    if (s.BetweenMembers) {
      if (!NextMember(s, file, result)) {
        if (result.ReadError == 0) s.Finished = result.Ended = true;
        break;
      }
    }
    if (s.Z.avail_in == 0) {
      if (s.FileEnded) {
        result.Damaged = true;  // cut short inside a member
        break;
      }
      if (!ReadMore(s, file, result.ReadError)) break;
      continue;
    }
    const int status = inflate(&s.Z, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      s.BetweenMembers = true;
    } else if (status == Z_MEM_ERROR) {
      result.ReadError = ENOMEM;
      break;
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      result.Damaged = true;  // Z_DATA_ERROR, Z_NEED_DICT, Z_STREAM_ERROR
      break;
    }
  }
  result.Produced = outSize - s.Z.avail_out;
  return result;
}

}  // namespace zelto
