#pragma once

// The peer side of the MIME benchmarks: GMime alone parsing a message file
// and handing over each leaf part in order.

#include <QFile>
#include <QString>

#include <gmime/gmime.h>

#include <fcntl.h>

namespace bench {

// Parses file with GMime and calls leaf(part) for every leaf part in order.
template <class Leaf>
void ForEachGMimeLeaf(const QString& file, Leaf&& leaf) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    GMimeStream* stream = g_mime_stream_fs_new(fd);
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    GMimePartIter* iter = g_mime_part_iter_new(GMIME_OBJECT(message));
    do {
        GMimeObject* object = g_mime_part_iter_get_current(iter);
        if (GMIME_IS_PART(object)) leaf(GMIME_PART(object));
    } while (g_mime_part_iter_next(iter));
    g_mime_part_iter_free(iter);
    g_object_unref(message);
    g_object_unref(parser);
    g_object_unref(stream);
}

// Writes the decoded content of part into a new file at path.
inline void WriteGMimePart(GMimePart* part, const QString& path) {
    GMimeStream* out = g_mime_stream_fs_open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600, nullptr);
    g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(part), out);
    g_mime_stream_flush(out);
    g_object_unref(out);
}

}  // namespace bench
