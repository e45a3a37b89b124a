// The property inspector beside a plain QTreeWidget: building the tree of an object with 1,000
// properties and a list of N items (each with three properties), everything expanded, and the
// first paint; the inspector also runs the sizing its timers ask for. Both paint the same
// region of the same size. The goal: the inspector within 3x the plain tree, and its cost
// growing with the number of rows, not faster.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTreeWidget>
#include <chrono>
#include <memory>
#include <vector>

#include "ix_bench_wide.h"
#include "xlib/ui/inspector/ix_clock.h"
#include "xlib/ui/inspector/ix_markup.h"
#include "xlib/ui/inspector/txix.h"
#include "zorv/client/tlogtest.h"

using kq::ui::txManualClock;
using kq::ui::txNode;

namespace {

constexpr int kWidth = 800;
constexpr int kPaintHeight = 2000;

QApplication& app() {
    static int argc = 1;
    static char arg0[] = "ix_bench";
    static char* argv[] = {arg0, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

std::unique_ptr<tIxBenchWide> makeObject(int items) {
    auto o = std::make_unique<tIxBenchWide>();
    for (int i = 0; i < items; ++i) {
        tIxBenchRow* row = o->Rows()->add();
        row->m_name = QStringLiteral("row %1").arg(i);
        row->m_size = i * 3;
        row->m_enabled = i % 2 == 0;
    }
    return o;
}

// The texts of a tree, to fill the plain tree with.
struct Blueprint {
    QString name;
    QString value;
    std::vector<Blueprint> children;
};

Blueprint copyOf(txix& ix, txNode* node) {
    Blueprint b{
        kq::ui::ixPlainText(ix.NodeText(node, 0)), kq::ui::ixPlainText(ix.NodeText(node, 1)), {}};
    for (int i = 0; i < node->childCount(); ++i)
        b.children.push_back(copyOf(ix, node->childNode(i)));
    return b;
}

QTreeWidgetItem* plainItem(const Blueprint& b) {
    auto* item = new QTreeWidgetItem(QStringList{b.name, b.value});
    for (const Blueprint& c : b.children) item->addChild(plainItem(c));
    return item;
}

void paint(QWidget& w) {
    QImage image(kWidth, kPaintHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(0, 0, kWidth, kPaintHeight), QWidget::DrawChildren);
    benchmark::DoNotOptimize(image.constBits());
}

// The inspector as an owner sets it up: editable, auto height, everything expanded; then the
// first paint and the timed sizing it asked for.
void inspectorRun(tIxBenchWide& object, txManualClock& clock) {
    txix ix(nullptr, &clock);
    ix.SetIXType(kq::ui::ix::ixEdit);
    ix.APplyDefaultStyle();
    ix.SetExpanders(true);
    ix.FullWidthCol = QStringLiteral("colright");
    ix.SetEnableAutoHeight(true);
    ix.DisableTestSizing = true;
    ix.resize(kWidth, kPaintHeight);
    ix.setaObject(&object);
    ix.FullExpand();
    ix.doAutoSize(0);
    paint(ix);
    clock.advance(1000);  // the column pass and the auto size
    benchmark::DoNotOptimize(ix.height());
}

void plainRun(const std::vector<Blueprint>& roots) {
    QTreeWidget tree;
    tree.setColumnCount(2);
    tree.resize(kWidth, kPaintHeight);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(roots.size()));
    for (const Blueprint& b : roots) items.append(plainItem(b));
    tree.addTopLevelItems(items);
    tree.expandAll();
    paint(tree);
    benchmark::DoNotOptimize(tree.topLevelItemCount());
}

std::vector<Blueprint> blueprintOf(tIxBenchWide& object) {
    txManualClock clock;
    txix ix(nullptr, &clock);
    ix.DisableTestSizing = true;
    ix.setaObject(&object);
    std::vector<Blueprint> roots;
    for (int i = 0; i < ix.topLevelItemCount(); ++i) roots.push_back(copyOf(ix, ix.nodeAt(i)));
    return roots;
}

void quietInspectorLog() {
    // The program switches the inspector's logger off at start-up; so does the benchmark.
    zorvCFG("txix").setEnabled(false);
}

void BM_Inspector(benchmark::State& state) {
    app();
    quietInspectorLog();
    auto object = makeObject(static_cast<int>(state.range(0)));
    txManualClock clock;
    for (auto _ : state) inspectorRun(*object, clock);
    state.SetComplexityN(1001 + 4 * state.range(0));  // rows
}

void BM_PlainTree(benchmark::State& state) {
    app();
    auto object = makeObject(static_cast<int>(state.range(0)));
    const std::vector<Blueprint> roots = blueprintOf(*object);
    for (auto _ : state) plainRun(roots);
    state.SetComplexityN(1001 + 4 * state.range(0));
}

// Both in one loop, for the ratio the goal is about.
void BM_InspectorOverPlain(benchmark::State& state) {
    app();
    quietInspectorLog();
    auto object = makeObject(static_cast<int>(state.range(0)));
    const std::vector<Blueprint> roots = blueprintOf(*object);
    txManualClock clock;
    double inspector = 0;
    double plain = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        inspectorRun(*object, clock);
        const auto t1 = Clock::now();
        plainRun(roots);
        const auto t2 = Clock::now();
        inspector += std::chrono::duration<double, std::milli>(t1 - t0).count();
        plain += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["inspector_ms"] = inspector / n;
    state.counters["plain_ms"] = plain / n;
    state.counters["ratio"] = inspector / plain;
}

}  // namespace

BENCHMARK(BM_Inspector)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_PlainTree)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_InspectorOverPlain)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
