/*
 * Cuts the name to the 15 bytes Linux keeps for a thread, then sets it on the calling thread.
 */
#include "platform/text/thread_name.h"

#include <pthread.h>

#include <string>

namespace kq {

void nameThisThread(std::string_view name) {
    constexpr std::size_t kLinuxNameBytes = 15;
    const std::string kept(name.substr(0, kLinuxNameBytes));
    pthread_setname_np(pthread_self(), kept.c_str());
}

}  // namespace kq
