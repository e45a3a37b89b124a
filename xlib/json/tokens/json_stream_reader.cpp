/*
 * Copies all that is left of the stream into the reader's text.
 */
#include "xlib/json/tokens/json_stream_reader.h"

#include <iterator>

XJSONStreamReader::XJSONStreamReader(std::istream& source) {
    FReadStream.assign(std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>());
}
