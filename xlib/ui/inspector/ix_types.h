#pragma once

// Enumerations of the property inspector (txix) that other controls and settings objects name
// too: the mode, line and colour styles, the background kind and the path filter mode.

#include <QObject>

namespace kq::ui::ix {
Q_NAMESPACE

// Read-only display, or values editable in place.
enum txixType { ixInfo, ixEdit };
Q_ENUM_NS(txixType)

// Lines between nodes: only lsBottom draws one (under each node).
enum txIXLineStyle { lsNone, lsBottom, lsLeft };
Q_ENUM_NS(txIXLineStyle)

// Colour preset; Theme applies nothing.
enum txIXStyle { Light, Dark, Theme };
Q_ENUM_NS(txIXStyle)

// Background fill: none, or solid BGColor.
enum txBGStyle { bgTrans, bgSingleColor };
Q_ENUM_NS(txBGStyle)

// Path filter: only the paths of incList, or all but the paths of exList.
enum txIncMode { xInc, xEx };
Q_ENUM_NS(txIncMode)

// Stored by the inspector, read by nothing.
enum txfstvRoot { roPathName, roServerName };
Q_ENUM_NS(txfstvRoot)

// What a list add or delete from the popup menu does: only notify, or change the list and then
// notify.
enum txixGenericOPtion { goNotify, goDoandNotify };
Q_ENUM_NS(txixGenericOPtion)

// How much of a selected row is filled: the whole row, or from the node's level on (its own
// expander area included, so a root node's row is filled whole).
enum txSelectionArea { tsaFull, tsaFromLevel };
Q_ENUM_NS(txSelectionArea)

}  // namespace kq::ui::ix
