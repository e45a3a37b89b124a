/*
 * Gives every storage operation of the saver a body that stores and reads nothing: each save or
 * load answers false, and LoadItemFromFile returns an empty text, so only an overriding saver does
 * real work.
 */
#include "xlib/settings/txjsaver.h"

txjSaver::txjSaver() = default;

txjSaver::~txjSaver() = default;

bool txjSaver::SaveItemToFile(tXJItem&, const QString&, std::string_view) {
    return false;
}

bool txjSaver::LoadMeta(const QString&) {
    return false;
}

bool txjSaver::SaveAllToFiles() {
    return false;
}

bool txjSaver::SaveAllToSingleFile(const QString&) {
    return false;
}

bool txjSaver::SavetoDB(tXJItem&, std::string_view) {
    return false;
}

std::string txjSaver::LoadItemFromFile(const QString&, std::string_view) {
    return {};
}
