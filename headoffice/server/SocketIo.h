#pragma once

// A connection's reads and writes straight on its socket descriptor: one
// poll and one recv or send a step, nothing buffered in between (QTcpSocket
// only owns and closes the socket). Waits are short, so a connection that is
// to end notices within one of them.

#include <QtGlobal>

namespace headoffice::socketio {

enum class Read { Data, Nothing, Closed };

// Waits up to waitMs for bytes and reads what has come (at most size):
// Data with *got set, Nothing when none came in time, Closed at the end of
// the stream or on an error.
Read readSome(int fd, int waitMs, char* buffer, qsizetype size, qsizetype* got);

enum class Write { Done, Blocked, Failed };

// Sends what the socket takes of [*data, *data + *size) within waitMs and
// moves past it: Done once all is sent, Blocked when the peer reads too slowly
// to take it all in that time, Failed when the connection broke.
Write writeSome(int fd, int waitMs, const char** data, qsizetype* size);

} // namespace headoffice::socketio
