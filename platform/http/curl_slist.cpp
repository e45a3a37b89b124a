/*
 * Owns a curl string list and frees every node with it; a move hands over the whole list and
 * leaves the source empty.
 */
#include "platform/http/curl_slist.h"

#include <utility>

#include "platform/http/curl_error.h"

namespace kq::http {

CurlSlist::~CurlSlist() {
    curl_slist_free_all(list_);
}

CurlSlist::CurlSlist(CurlSlist&& other) noexcept : list_(std::exchange(other.list_, nullptr)) {}

CurlSlist& CurlSlist::operator=(CurlSlist&& other) noexcept {
    if (this != &other) {
        curl_slist_free_all(list_);
        list_ = std::exchange(other.list_, nullptr);
    }
    return *this;
}

void CurlSlist::append(const std::string& line) {
    // On a null return list_ keeps the old list, so a throw loses no earlier lines.
    curl_slist* grown = curl_slist_append(list_, line.c_str());
    if (grown == nullptr) throw CurlError(CURLE_OUT_OF_MEMORY);
    list_ = grown;
}

}  // namespace kq::http
