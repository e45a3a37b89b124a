// What the inspector shows of a bound object: rows, order, nesting, lists, filters, re-reading.

#include "ix_fixture.h"
#include "ix_fixtures.h"
#include "platform/reflection/class_registry.h"

using kq::ui::txNode;

namespace {

// Runs the base suite setup first, then adds tIxRow to the class registry for every test in this
// suite.
class Model : public IxTest {
protected:
    static void SetUpTestSuite() {
        IxTest::SetUpTestSuite();
        kq::refl::classRegistry().add<tIxRow>();
    }
};

TEST_F(Model, RowsFollowTheSettingsFileOrderAndOnlyPublishedProperties) {
    auto ix = makeIx();
    tIxSample sample;
    ix->setaObject(&sample);
    // No objectName (Qt's own) and no fn (public-only).
    EXPECT_EQ(rootNames(*ix),
              QStringList({"AOG", "Big", "Enabled", "Flags", "host", "LastCheck", "LastVersion",
                           "Letter", "Level", "Lines", "port", "Ratio", "Rows", "Tint"}));
}

TEST_F(Model, EachKindShowsItsValueText) {
    auto ix = makeIx();
    tIxSample sample;
    // The fraction .5 is half a day, which shows as the 12:00:00 part of LastCheck's text.
    sample.m_lastCheck = TDateTime(45413.5);
    ix->setaObject(&sample);
    // Each row pairs a property with its exact shown text: sets appear in brackets, enums by name,
    // a nested object as its class name in parentheses, and a list as its item count.
    const struct {
        const char* name;
        const char* text;
    } rows[] = {
        {"AOG", "g-1"},
        {"Big", "5000000000"},
        {"Enabled", "True"},
        {"Flags", "[opRed,opBlue]"},
        {"host", "127.0.0.1"},
        {"LastCheck", "2024-05-01 12:00:00"},
        {"LastVersion", "(tIxPart)"},
        {"Letter", "K"},
        {"Level", "lvMid"},
        {"Lines", "one\r\ntwo"},
        {"port", "4747"},
        {"Ratio", "0.25"},
        {"Rows", "0 items"},
        {"Tint", "#FF336699"},
    };
    for (const auto& row : rows) {
        txNode* node = root(*ix, row.name);
        // ASSERT ends the test on a missing row, so shown() never gets a null node; the streamed
        // name tells which row failed.
        ASSERT_NE(node, nullptr) << row.name;
        EXPECT_EQ(shown(*ix, node), row.text) << row.name;
    }
}

TEST_F(Model, NestedObjectsShowTheirPropertiesBelowTheirNode) {
    auto ix = makeIx();
    tIxSample sample;
    ix->setaObject(&sample);
    // The children of LastVersion are the nested part's own properties, sorted by name, and they
    // point at the part rather than at the sample; the node that holds the part is read-only.
    txNode* last = root(*ix, "LastVersion");
    EXPECT_EQ(childNames(last), QStringList({"build", "major"}));
    EXPECT_EQ(child(last, "build")->DataObject, sample.m_part);
    EXPECT_EQ(shown(*ix, child(last, "build")), "b42");
    EXPECT_TRUE(last->data().readOnly);
}

TEST_F(Model, ListNodesShowTheCountAndOneNodePerItem) {
    auto ix = makeIx();
    tIxLists lists;
    ix->setaObject(&lists);
    EXPECT_EQ(rootNames(*ix), QStringList({"Empty", "Rows", "title"}));

    // A list property node is flagged as a list, is read-only, and points both ObjectData and
    // objectList at the list itself; column 1 shows the item count.
    txNode* rows = root(*ix, "Rows");
    const txNodeData& d = rows->data();
    EXPECT_TRUE(d.isListObject);
    EXPECT_TRUE(d.readOnly);
    EXPECT_EQ(d.ObjectData, lists.m_rows);
    EXPECT_EQ(d.objectList, lists.m_rows);
    EXPECT_EQ(ix->NodeText(rows, 1), "3 items");
    ASSERT_EQ(rows->childCount(), 3);
    // Each item node is read-only, knows its index and its list, and shows the item's own
    // properties below it.
    for (int i = 0; i < 3; ++i) {
        const txNodeData& item = rows->childNode(i)->data();
        EXPECT_TRUE(item.isListItem);
        EXPECT_TRUE(item.readOnly);
        EXPECT_EQ(item.objectIndex, i);
        EXPECT_EQ(item.ObjectData, lists.m_rows->at(i));
        EXPECT_EQ(item.objectList, lists.m_rows);
        EXPECT_EQ(childNames(rows->childNode(i)), QStringList({"name", "size"}));
    }
    // An empty list still shows "0 items" and has no child nodes.
    EXPECT_EQ(ix->NodeText(root(*ix, "Empty"), 1), "0 items");
    EXPECT_EQ(root(*ix, "Empty")->childCount(), 0);
}

TEST_F(Model, ItemsWithoutTheirPropertiesAndListsAsPlainObjects) {
    auto ix = makeIx();
    tIxLists lists;
    // With ShowListObjects off, each item still gets its node, but no property nodes appear below
    // it.
    ix->ShowListObjects = false;
    ix->setaObject(&lists);
    EXPECT_EQ(root(*ix, "Rows")->childCount(), 3);
    EXPECT_EQ(root(*ix, "Rows")->childNode(0)->childCount(), 0);

    // The option takes effect only on a rebind; with ShowLists off, the list shows like any
    // object: its class name in parentheses and no list flag.
    ix->ShowLists = false;
    ix->setaObject(&lists);
    EXPECT_EQ(ix->NodeText(root(*ix, "Rows"), 1), "(XObjectList)");
    EXPECT_FALSE(root(*ix, "Rows")->data().isListObject);
}

TEST_F(Model, ItemNamesAnchorsAndPadding) {
    auto ix = makeIx();
    tIxLists lists;
    // Both anchor columns are set to 1, so the list node's column 1 carries the Add anchor and
    // each item's column 1 the Remove anchor.
    ix->ListAddCol = 1;
    ix->ListRemoveCOl = 1;
    // The handler names only tIxRow items and only in column 0; every other call leaves name as it
    // is.
    ix->onGetGenericName = [&](txix*, QObject* object, int column, QString& name) {
        if (auto* row = qobject_cast<tIxRow*>(object); row && column == 0) name = row->m_name;
    };
    ix->setaObject(&lists);
    txNode* rows = root(*ix, "Rows");
    EXPECT_EQ(ix->NodeText(rows, 1),
              "3 items<a href=\"add\"><FONT color=\"gcLightGreen\">Add</FONT></a>");
    EXPECT_EQ(ix->NodeText(rows->childNode(1), 0), "row1");
    EXPECT_EQ(ix->NodeText(rows->childNode(1), 1),
              "<a href=\"Delete\"><FONT  color=\"gcred\">Remove</FONT></a>");

    // 20 - "Add" (3) - "3 items" (7) = 10.
    ix->ListWidth = 20;
    EXPECT_EQ(ix->NodeText(rows, 1),
              "3 items<a href=\"add\"><FONT color=\"gcLightGreen\"><IND x=\"10\">Add</FONT></a>");
}

TEST_F(Model, TheAddAndDeleteAnchorsChangeTheList) {
    auto ix = makeIx();
    tIxLists lists;
    ix->ListAddCol = 1;
    ix->ListRemoveCOl = 1;
    QObject* added = nullptr;
    // The handler records the new item and checks that it went into the bound list.
    ix->onGenericAdded = [&](txix*, QObject* item, QObject* list, txNode*) {
        added = item;
        EXPECT_EQ(list, lists.m_rows);
    };
    ix->setaObject(&lists);
    txNode* rows = root(*ix, "Rows");

    // The exact name "add" on the list node appends an item to the list and a node to the tree. It
    // fires onGenericAdded, makes the new node active, refreshes the count and starts the
    // auto-size timer.
    ix->DoNodeAnchorClick(rows, 1, "add");
    ASSERT_EQ(lists.m_rows->count(), 4);
    ASSERT_EQ(rows->childCount(), 4);
    txNode* made = rows->childNode(3);
    EXPECT_EQ(added, lists.m_rows->at(3));
    EXPECT_EQ(made->data().ObjectData, lists.m_rows->at(3));
    // No name handler is set, so the new item shows in italics as unnamed.
    EXPECT_EQ(made->text(0), "<i>unnamed</i>");
    EXPECT_EQ(childNames(made), QStringList({"name", "size"}));
    EXPECT_EQ(ix->ActiveNode(), made);
    EXPECT_EQ(ix->NodeText(rows, 1).left(7), "4 items");
    EXPECT_TRUE(ix->AutoSizeTimer().isActive());

    // Deleting the middle item renumbers the rest: the node at index 1 now holds the former row2
    // and has objectIndex 1.
    ix->DoNodeAnchorClick(rows->childNode(1), 1, "Delete");
    EXPECT_EQ(lists.m_rows->count(), 3);
    ASSERT_EQ(rows->childCount(), 3);
    EXPECT_EQ(rows->childNode(1)->data().ObjectData, lists.m_rows->at(1));
    EXPECT_EQ(rows->childNode(1)->data().objectIndex, 1);
    EXPECT_EQ(lists.m_rows->at(0)->m_name, "row0");
    EXPECT_EQ(lists.m_rows->at(1)->m_name, "row2");

    // Anchor names are exact.
    ix->DoNodeAnchorClick(rows, 1, "Add");
    EXPECT_EQ(lists.m_rows->count(), 3);
}

TEST_F(Model, MenuListCommandsDoOrOnlyNotify) {
    auto ix = makeIx();
    tIxLists lists;
    ix->setaObject(&lists);
    txNode* rows = root(*ix, "Rows");
    int added = 0;
    int deleted = 0;
    ix->onGenericAdded = [&](txix*, QObject*, QObject*, txNode*) { ++added; };
    ix->onGenericDeleted = [&](txix*, QObject*, QObject*, txNode*) { ++deleted; };

    ix->DoAddItem(rows->childNode(0));  // goNotify: the list stays
    ix->DoDeleteItem(rows->childNode(0));
    // Under the default option both commands only fire their handlers, so the list keeps its three
    // items.
    EXPECT_EQ(lists.m_rows->count(), 3);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(deleted, 1);

    // goDoandNotify makes both commands change the list and the tree as well as notify.
    ix->ListAddOption = kq::ui::ix::goDoandNotify;
    ix->ListDeleteOption = kq::ui::ix::goDoandNotify;
    ix->DoAddItem(rows->childNode(0));  // an item stands for its list
    EXPECT_EQ(lists.m_rows->count(), 4);
    EXPECT_EQ(rows->childCount(), 4);
    // The node is made active before it is deleted, so the test can check that the active node is
    // cleared rather than left on a removed node.
    ix->SetActiveNode(rows->childNode(0));
    ix->DoDeleteItem(rows->childNode(0));
    EXPECT_EQ(lists.m_rows->count(), 3);
    EXPECT_EQ(rows->childCount(), 3);
    EXPECT_EQ(ix->ActiveNode(), nullptr);  // the deleted node is not kept
    EXPECT_EQ(added, 2);
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(ix->TimerColAutoWidth().isActive());
}

TEST_F(Model, ExcludedPathsHideAPropertyOrAWholeSubtree) {
    auto ix = makeIx();
    tIxSample sample;
    // The upper-case "AOG" is not stored next to "aog", so entries match without regard to case
    // and the first spelling is kept; "aog" still hides the AOG row.
    ix->ap("aog");
    ix->ap("AOG");
    ix->ap("LastVersion");
    ix->ap("Rows");
    EXPECT_EQ(ix->exList(), QStringList({"aog", "LastVersion", "Rows"}));
    ix->setaObject(&sample);
    EXPECT_EQ(root(*ix, "AOG"), nullptr);
    EXPECT_EQ(root(*ix, "LastVersion"), nullptr);
    EXPECT_NE(root(*ix, "port"), nullptr);

    // setExList replaces the whole list, and a dotted path hides just that one child of
    // LastVersion.
    ix->setExList({"LastVersion.build"});
    ix->setaObject(&sample);
    EXPECT_EQ(childNames(root(*ix, "LastVersion")), QStringList({"major"}));
}

TEST_F(Model, IncludedPathsShowOnlyWhatIsListedAllTheWayDown) {
    auto ix = makeIx();
    tIxSample sample;
    // In xInc mode, listing only the child path shows nothing, because its parent LastVersion is
    // not listed; every level of a path has to be included.
    ix->IncMode = kq::ui::ix::xInc;
    ix->setIncList({"LastVersion.build"});
    ix->setaObject(&sample);
    EXPECT_EQ(ix->topLevelItemCount(), 0);

    ix->setIncList({"LastVersion", "LastVersion.build", "port"});
    ix->setaObject(&sample);
    EXPECT_EQ(rootNames(*ix), QStringList({"LastVersion", "port"}));
    EXPECT_EQ(childNames(root(*ix, "LastVersion")), QStringList({"build"}));
}

TEST_F(Model, PathsBelowAListPassThroughClassNames) {
    auto ix = makeIx();
    tIxLists lists;
    // Paths below a list item run through the list's class name and the item's class name, not
    // through the property name "Rows".
    ix->ap("XObjectList.tIxRow.size");
    ix->setaObject(&lists);
    txNode* item = root(*ix, "Rows")->childNode(0);
    EXPECT_EQ(childNames(item), QStringList({"name"}));
    const auto* nameProp = item->childNode(0)->DataPointer;
    // PropertyPath takes either the parent node (first read) or the property's own node (re-read),
    // and both must give the same path.
    EXPECT_EQ(ix->PropertyPath(*nameProp, item, nullptr), "XObjectList.tIxRow.name");
    // A re-read in place asks about the same path as the first read.
    EXPECT_EQ(ix->PropertyPath(*nameProp, nullptr, item->childNode(0)), "XObjectList.tIxRow.name");
    txNode* title = root(*ix, "title");
    // A top-level property's path is its bare name.
    EXPECT_EQ(ix->PropertyPath(*title->DataPointer, nullptr, title), "title");
}

TEST_F(Model, ReReadingMarksChangedValuesAndKeepsAnEmptiedOne) {
    auto ix = makeIx();
    tIxSample sample;
    ix->setaObject(&sample);
    // These changes are made to the bound object after binding, so only UpdateValues can show
    // them.
    sample.m_port = 8080;
    sample.m_host = "";
    sample.m_part->m_major = 4;
    ix->UpdateValues();
    // port shows its new value and is marked changed; the emptied host keeps its old text and no
    // mark; the nested major is marked; the untouched Ratio is not.
    EXPECT_EQ(shown(*ix, root(*ix, "port")), "8080");
    EXPECT_TRUE(root(*ix, "port")->data().GetChanged());
    EXPECT_EQ(shown(*ix, root(*ix, "host")), "127.0.0.1");
    EXPECT_FALSE(root(*ix, "host")->data().GetChanged());
    EXPECT_TRUE(child(root(*ix, "LastVersion"), "major")->data().GetChanged());
    EXPECT_FALSE(root(*ix, "Ratio")->data().GetChanged());
}

TEST_F(Model, TimedUpdateRunsOnceAfter600Ms) {
    auto ix = makeIx();
    tIxSample sample;
    ix->setaObject(&sample);
    sample.m_port = 1;
    // The deferred re-read waits on the test clock: at 599 ms the old "4747" still shows, at 600
    // ms "1", and the timer then stops.
    ix->TimedUpdateValues();
    clock.advance(599);
    EXPECT_EQ(shown(*ix, root(*ix, "port")), "4747");
    clock.advance(1);
    EXPECT_EQ(shown(*ix, root(*ix, "port")), "1");
    EXPECT_FALSE(ix->UpdateTimer().isActive());
}

TEST_F(Model, ValuesCannotInjectMarkUp) {
    auto ix = makeIx();
    tIxSample sample;
    sample.m_host = "<a href=\"evil\">click</a> & <BR>";
    ix->BRLineBreaks = true;
    ix->setaObject(&sample);
    txNode* host = root(*ix, "host");
    // shown() gives the raw string, but NodeText escapes it; even with BRLineBreaks on, the layout
    // has one line and no run with an href.
    EXPECT_EQ(shown(*ix, host), "<a href=\"evil\">click</a> & <BR>");
    const kq::ui::ixMarkup laidOut(ix->NodeText(host, 1), ix->nodeFont());
    EXPECT_EQ(laidOut.lineCount(), 1);
    for (const auto& run : laidOut.lines()[0].runs) EXPECT_TRUE(run.href.isEmpty());
}

TEST_F(Model, AFreedBoundObjectIsDropped) {
    auto ix = makeIx();
    auto sample = std::make_unique<tIxSample>();
    // The handler starts from a value that is neither the sample nor null, so the later null
    // proves the handler reported it.
    QObject* reported = reinterpret_cast<QObject*>(1);
    ix->OnActiveObjectChange = [&](txix*, QObject* o) { reported = o; };
    ix->setaObject(sample.get());
    ix->SetActiveNode(root(*ix, "port"));
    EXPECT_EQ(reported, sample.get());
    // Freeing the bound object unbinds it: the tree empties, the active node is cleared and the
    // handler reports null.
    sample.reset();
    EXPECT_EQ(ix->aObject(), nullptr);
    EXPECT_EQ(ix->topLevelItemCount(), 0);
    EXPECT_EQ(ix->ActiveNode(), nullptr);
    EXPECT_EQ(reported, nullptr);
    ix->UpdateValues();  // nothing left to read
}

TEST_F(Model, AFreedNestedObjectIsNotReadAgain) {
    auto ix = makeIx();
    tIxSample sample;
    ix->setaObject(&sample);
    txNode* major = child(root(*ix, "LastVersion"), "major");
    // Once the nested part is deleted, its nodes' DataObject becomes null; a re-read keeps the
    // last text "3", and editing is refused.
    delete sample.m_part;
    sample.m_part = nullptr;
    EXPECT_EQ(major->DataObject, nullptr);
    ix->UpdateValues();
    EXPECT_EQ(shown(*ix, major), "3");
    EXPECT_FALSE(ix->CanEdit(major, 1));
}

TEST_F(Model, AThrowingGetterIsLoggedAndTheRestIsRead) {
    IxLog log;
    auto ix = makeIx();
    tIxThrowing object;
    ix->setaObject(&object);
    // The throwing getter still gets its row; the log line names the property and the message, and
    // gamma after it is read.
    EXPECT_EQ(rootNames(*ix), QStringList({"alpha", "broken", "gamma"}));
    EXPECT_EQ(shown(*ix, root(*ix, "gamma")), "3");
    EXPECT_TRUE(log.hasText("ReadProperty broken = device gone"));
    ix->UpdateValues();  // the walk goes on past it
    EXPECT_EQ(shown(*ix, root(*ix, "broken")), "");
}

TEST_F(Model, ThrowingHandlersAreLoggedNotPassedOn) {
    IxLog log;
    auto ix = makeIx();
    tIxSample sample;
    // The handler's exception is caught and logged with the handler's name, and the active node
    // still changes.
    ix->onActiveNodeCHange = [](txix*, txNode*) { throw std::runtime_error("handler broke"); };
    ix->setaObject(&sample);
    ix->SetActiveNode(root(*ix, "port"));
    EXPECT_EQ(ix->ActiveNode(), root(*ix, "port"));
    EXPECT_TRUE(log.hasText("onActiveNodeCHange = handler broke"));
}

TEST_F(Model, AnObjectThatHoldsItselfIsOpenedOnce) {
    auto ix = makeIx();
    tIxLoop loop;
    ix->setaObject(&loop);
    // The self property points back to its own object, so its node is shown but not opened a
    // second time, which stops the walk from recursing without end.
    EXPECT_EQ(rootNames(*ix), QStringList({"n", "self"}));
    EXPECT_EQ(root(*ix, "self")->childCount(), 0);
}

TEST_F(Model, TheActiveNodeAndItsObjects) {
    std::vector<QObject*> objects;
    int nodeEvents = 0;
    auto ix = makeIx();
    tIxLists lists;
    ix->onActiveNodeCHange = [&](txix*, txNode*) { ++nodeEvents; };
    ix->OnActiveObjectChange = [&](txix*, QObject* o) { objects.push_back(o); };
    ix->setaObject(&lists);
    EXPECT_EQ(objects, std::vector<QObject*>({nullptr}));  // binding reports none

    txNode* rows = root(*ix, "Rows");
    ix->SetActiveNode(rows);
    // For a property node, the active object is the object that owns the property; the list comes
    // from the node, and there is no list item.
    EXPECT_EQ(ix->GetActiveObject(), &lists);  // the object whose property it shows
    EXPECT_EQ(ix->GetActiveObjectList(), lists.m_rows);
    EXPECT_EQ(ix->GetActiveObjectListItem(), nullptr);
    ix->SetActiveNode(rows);  // same object: no second report
    ix->SetActiveNode(rows->childNode(2));
    EXPECT_EQ(ix->GetActiveObject(), lists.m_rows->at(2));
    EXPECT_EQ(ix->GetActiveObjectListItem(), lists.m_rows->at(2));
    EXPECT_EQ(objects, std::vector<QObject*>({nullptr, &lists, lists.m_rows->at(2)}));
    // The node handler counts 4 calls, while the object handler reports only when the object
    // changes.
    EXPECT_EQ(nodeEvents, 4);
    ix->OnActiveObjectChange = nullptr;
}

TEST_F(Model, FullPropNameReadsUpward) {
    auto ix = makeIx();
    tIxSample sample;
    ix->setaObject(&sample);
    ix->SetActiveNode(root(*ix, "port"));
    // FullPropName starts from RootName and walks up from the active node, joined by " > ". An
    // empty part follows RootName, which is why the separator doubles, and a nested node lists
    // itself before its parent.
    EXPECT_EQ(ix->FullPropName(), " > port");
    ix->RootName = "CFG";
    EXPECT_EQ(ix->FullPropName(), "CFG >  > port");
    ix->SetActiveNode(child(root(*ix, "LastVersion"), "build"));
    EXPECT_EQ(ix->FullPropName(), "CFG >  > build > LastVersion");
}

TEST_F(Model, NodesAreFoundAgainByTheirTexts) {
    auto ix = makeIx();
    tIxLists lists;
    ix->setaObject(&lists);
    txNode* size = child(root(*ix, "Rows")->childNode(1), "size");
    ix->SetActiveNode(size);
    // The hash joins the active node's texts: the name "size" and the value "20" give "size20",
    // and FIndNodeHash maps it back to the node.
    const QString hash = ix->GetNodeHash();
    EXPECT_EQ(hash, "size20");
    EXPECT_EQ(ix->FIndNodeHash(hash), size);

    // Reload with true builds a new tree, finds the node with the same hash again, makes it active
    // and current, and expands its parents.
    ix->Reload(&lists, true);
    txNode* again = ix->ActiveNode();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, size);  // a new tree
    EXPECT_EQ(again->DataObject, lists.m_rows->at(1));
    EXPECT_TRUE(root(*ix, "Rows")->isExpanded());
    EXPECT_EQ(ix->currentItem(), again);
}

TEST_F(Model, FindsByObjectAndClass) {
    auto ix = makeIx();
    tIxLists lists;
    ix->setaObject(&lists);
    txNode* rows = root(*ix, "Rows");
    // Find searches the whole tree, while FindObjectNode searches only below its start node and
    // finds nothing from null. FindObjectPropNode finds a node by its property alone.
    EXPECT_EQ(ix->Find(lists.m_rows->at(2)), rows->childNode(2));
    EXPECT_EQ(ix->FindObjectNode(lists.m_rows->at(1), rows), rows->childNode(1));
    EXPECT_EQ(ix->FindObjectNode(lists.m_rows->at(1), nullptr), nullptr);
    EXPECT_EQ(ix->FindObjectPropNode(nullptr, root(*ix, "title")->DataPointer), root(*ix, "title"));
    // SelectFirstObject selects and returns the first node of the class, or null when the tree has
    // none.
    EXPECT_EQ(ix->SelectFirstObject(tIxRow::staticMetaObject), rows->childNode(0));
    EXPECT_EQ(ix->ActiveNode(), rows->childNode(0));
    EXPECT_EQ(ix->SelectFirstObject(tIxPart::staticMetaObject), nullptr);
}

TEST_F(Model, PropertiesByNameSwallowFailures) {
    tIxSample sample;
    // GP matches names without regard to case and also reads the unpublished fn; a missing name or
    // a null object gives monostate, not an exception.
    EXPECT_EQ(std::get<std::int64_t>(txix::GP(&sample, "PORT")), 4747);
    EXPECT_EQ(std::get<std::string>(txix::GP(&sample, "fn")), "hidden");  // public-only too
    EXPECT_TRUE(std::holds_alternative<std::monostate>(txix::GP(&sample, "nothing")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(txix::GP(nullptr, "port")));
    EXPECT_TRUE(txix::SP(&sample, "port", kq::refl::Value{std::int64_t{81}}));
    EXPECT_EQ(sample.m_port, 81);
    // SP returns false for a string given to the integer port, and also for AOG.
    EXPECT_FALSE(txix::SP(&sample, "port", kq::refl::Value{std::string("82")}));
    EXPECT_FALSE(txix::SP(&sample, "AOG", kq::refl::Value{std::string("x")}));
    EXPECT_EQ(txix::GetListType(sample.m_rows), &tIxRow::staticMetaObject);
}

}  // namespace
