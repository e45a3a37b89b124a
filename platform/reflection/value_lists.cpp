/*
 * Out-of-line constructors and destructors for the value lists; each only hands the parent to its
 * base, so every list starts empty.
 */
#include "platform/reflection/value_lists.h"

TStrings::TStrings(QObject* parent) : QObject(parent) {}
TStrings::~TStrings() = default;

XStringList::XStringList(QObject* parent) : TStrings(parent) {}
XStringList::~XStringList() = default;

XIntegerList::XIntegerList(QObject* parent) : QObject(parent) {}
XIntegerList::~XIntegerList() = default;

XDoubleList::XDoubleList(QObject* parent) : QObject(parent) {}
XDoubleList::~XDoubleList() = default;
