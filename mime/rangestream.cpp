#include "mime/rangestream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gmime/gmime.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/ioblock.h"

namespace {

// The descriptor and the one block every stream over the file reads through.
struct RangeSource {
    int descriptor = -1;
    IoBlock block;
    // File position of the block's first byte and how many bytes it holds.
    std::int64_t blockstart = 0;
    std::size_t blocklength = 0;
    // Where the outermost stream ends: no block reads past it.
    std::int64_t end = 0;
    int references = 1;

    ~RangeSource()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }

    // Reads length bytes at position into to through the block (GMime asks
    // for a few KB at a time); fewer at the file's end, -1 on an error before
    // anything was read.
    ssize_t read(char* to, std::size_t length, std::int64_t position)
    {
        std::size_t done = 0;
        while (done < length) {
            std::int64_t at = position + static_cast<std::int64_t>(done);
            if (at < blockstart || at >= blockstart + static_cast<std::int64_t>(blocklength)) {
                auto want = static_cast<std::size_t>(std::clamp<std::int64_t>(end - at, 1, rangeblock));
                ssize_t got = pread(block.get(), want, at);
                if (got < 0)
                    return done > 0 ? static_cast<ssize_t>(done) : -1;
                if (got == 0)
                    break;
                blockstart = at;
                blocklength = static_cast<std::size_t>(got);
            }
            auto offset = static_cast<std::size_t>(at - blockstart);
            std::size_t n = std::min(length - done, blocklength - offset);
            std::memcpy(to + done, block.get() + offset, n);
            done += n;
        }
        return static_cast<ssize_t>(done);
    }

    ssize_t pread(char* to, std::size_t length, std::int64_t at) const
    {
        for (;;) {
            ssize_t got = ::pread(descriptor, to, length, static_cast<off_t>(at));
            if (got >= 0 || errno != EINTR)
                return got;
        }
    }
};

struct RangeStream {
    GMimeStream parent;
    RangeSource* source;
};

struct RangeStreamClass {
    GMimeStreamClass parent;
};

GType rangestreamtype();

RangeStream* self(GMimeStream* stream)
{
    return reinterpret_cast<RangeStream*>(stream);
}

GMimeStream* newstream(RangeSource* source, std::int64_t start, std::int64_t end)
{
    auto* made = static_cast<GMimeStream*>(g_object_new(rangestreamtype(), nullptr));
    self(made)->source = source;
    ++source->references;
    g_mime_stream_construct(made, start, end);
    return made;
}

ssize_t streamread(GMimeStream* stream, char* buffer, std::size_t length)
{
    if (stream->position > stream->bound_end) {
        errno = EINVAL;
        return -1;
    }
    length = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(length),
                                                              stream->bound_end - stream->position));
    ssize_t got = self(stream)->source->read(buffer, length, stream->position);
    if (got > 0)
        stream->position += got;
    return got;
}

ssize_t streamwrite(GMimeStream*, const char*, std::size_t)
{
    errno = EBADF;
    return -1;
}

int streamflush(GMimeStream*)
{
    return 0;
}

// The descriptor is shared with the substreams; it closes with the last of them.
int streamclose(GMimeStream*)
{
    return 0;
}

gboolean streameos(GMimeStream* stream)
{
    return stream->position >= stream->bound_end;
}

int streamreset(GMimeStream* stream)
{
    stream->position = stream->bound_start;
    return 0;
}

// Positions are the file's, as GMime's file streams count them.
gint64 streamseek(GMimeStream* stream, gint64 offset, GMimeSeekWhence whence)
{
    gint64 to = whence == GMIME_STREAM_SEEK_SET ? offset :
                whence == GMIME_STREAM_SEEK_CUR ? stream->position + offset :
                                                  stream->bound_end + offset;
    if (to < stream->bound_start || to > stream->bound_end) {
        errno = EINVAL;
        return -1;
    }
    stream->position = to;
    return to;
}

gint64 streamtell(GMimeStream* stream)
{
    return stream->position;
}

gint64 streamlength(GMimeStream* stream)
{
    return stream->bound_end - stream->bound_start;
}

GMimeStream* streamsubstream(GMimeStream* stream, gint64 start, gint64 end)
{
    return newstream(self(stream)->source, start, end < 0 ? stream->bound_end : end);
}

GObjectClass* parentclass = nullptr;

void finalize(GObject* object)
{
    RangeSource* source = reinterpret_cast<RangeStream*>(object)->source;
    if (source && --source->references == 0)
        delete source;
    parentclass->finalize(object);
}

void classinit(gpointer klass, gpointer)
{
    parentclass = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
    G_OBJECT_CLASS(klass)->finalize = finalize;
    auto* stream = static_cast<GMimeStreamClass*>(klass);
    stream->read = streamread;
    stream->write = streamwrite;
    stream->flush = streamflush;
    stream->close = streamclose;
    stream->eos = streameos;
    stream->reset = streamreset;
    stream->seek = streamseek;
    stream->tell = streamtell;
    stream->length = streamlength;
    stream->substream = streamsubstream;
}

GType rangestreamtype()
{
    static GType type = g_type_register_static_simple(GMIME_TYPE_STREAM, "WmRangeStream", sizeof(RangeStreamClass),
                                                      classinit, sizeof(RangeStream), nullptr, GTypeFlags(0));
    return type;
}

}

GMimeStream* rangestream(const String& path, std::int64_t start, std::int64_t end)
{
    int descriptor = ::open(path.text(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat file {};
    if (::fstat(descriptor, &file) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    std::int64_t size = file.st_size;
    start = std::clamp<std::int64_t>(start, 0, size);
    end = end < 0 ? size : std::clamp<std::int64_t>(end, start, size);
    // The parse reads the range front to back: the kernel may read ahead far.
    ::posix_fadvise(descriptor, static_cast<off_t>(start), static_cast<off_t>(end - start), POSIX_FADV_SEQUENTIAL);
    auto* source = new RangeSource;
    source->descriptor = descriptor;
    source->block = ioblock(rangeblock);
    source->end = end;
    GMimeStream* made = newstream(source, start, end);
    // The stream holds the source now.
    --source->references;
    return made;
}
