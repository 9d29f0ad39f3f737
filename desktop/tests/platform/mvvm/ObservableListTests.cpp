#include "platform/mvvm/ListModelAdapter.h"
#include "platform/mvvm/ObservableList.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

using namespace Tessary::Platform;

TEST(ObservableList, AnnouncesEveryChangeAroundIt)
{
    Mvvm::ObservableList<QString> list;
    QStringList log;
    QObject::connect(&list, &Mvvm::ObservableListBase::Inserting, [&](int f, int) { log << QString("inserting %1 n=%2").arg(f).arg(list.Count()); });
    QObject::connect(&list, &Mvvm::ObservableListBase::Inserted, [&](int f, int) { log << QString("inserted %1 n=%2").arg(f).arg(list.Count()); });
    QObject::connect(&list, &Mvvm::ObservableListBase::Removed, [&](int f, int) { log << QString("removed %1").arg(f); });
    QObject::connect(&list, &Mvvm::ObservableListBase::Replaced, [&](int i) { log << QString("replaced %1").arg(i); });
    QObject::connect(&list, &Mvvm::ObservableListBase::Reset, [&] { log << QString("reset n=%1").arg(list.Count()); });

    list.Append("a");
    list.Insert(0, "b");
    list.Set(1, "c");
    EXPECT_TRUE(list.Remove("b"));
    EXPECT_FALSE(list.Remove("zz"));
    list.ReplaceAll({"x", "y"});
    EXPECT_EQ(log, (QStringList{"inserting 0 n=0", "inserted 0 n=1", "inserting 0 n=1", "inserted 0 n=2",
                                "replaced 1", "removed 0", "reset n=2"}));
    EXPECT_EQ(list.Items(), (QList<QString>{"x", "y"}));
}

TEST(ListModelAdapter, FollowsTheListUnderTheModelTester)
{
    Mvvm::ObservableList<QString> list;
    list.Append("a");
    Mvvm::ListModelAdapter model(list, [&](int row, int role) -> QVariant {
        return role == Qt::DisplayRole ? QVariant(list[row]) : QVariant();
    });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    list.Append("b");
    list.Insert(1, "c");
    list.Set(0, "z");
    list.RemoveAt(2);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0).data().toString(), "z");
    EXPECT_EQ(model.index(1).data().toString(), "c");
    EXPECT_EQ(changed.count(), 1);
    list.Clear();
    EXPECT_EQ(model.rowCount(), 0);
}

namespace {

class Tick : public Mvvm::ViewModelBase {
public:
    explicit Tick(QString name, bool canTick = true) : m_name(std::move(name)), m_canTick(canTick) {}
    QString Name() const { return m_name; }
    bool CanTick() const { return m_canTick; }
    bool IsTicked() const { return m_ticked; }
    void SetIsTicked(bool v) { SetProperty(m_ticked, v, "IsTicked"); }

private:
    QString m_name;
    bool m_canTick;
    bool m_ticked = false;
};

using Ticks = Mvvm::ObservableList<std::shared_ptr<Tick>>;

// A tickable list as the views use it: ticks through setData, flags from the item, and every
// item followed so a change made elsewhere (a tick-all) repaints its row.
std::unique_ptr<Mvvm::ListModelAdapter> TickModel(Ticks& list)
{
    auto model = std::make_unique<Mvvm::ListModelAdapter>(list, [&list](int row, int role) -> QVariant {
        if (role == Qt::DisplayRole)
            return list[row]->Name();
        if (role == Qt::CheckStateRole)
            return list[row]->IsTicked() ? Qt::Checked : Qt::Unchecked;
        return {};
    });
    model->SetFlags([&list](int row) {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        return list[row]->CanTick() ? flags | Qt::ItemIsUserCheckable : flags;
    });
    model->SetEdit([&list](int row, const QVariant& value, int role) {
        if (role != Qt::CheckStateRole || !list[row]->CanTick())
            return false;
        list[row]->SetIsTicked(value.toInt() == Qt::Checked);
        return true;
    });
    model->WatchItems([&list](int row) { return list[row].get(); });
    return model;
}

} // namespace

TEST(ListModelAdapter, TicksThroughSetDataAndRepaintsARowWhenItsItemChanges)
{
    Ticks list;
    list.Append(std::make_shared<Tick>("a"));
    list.Append(std::make_shared<Tick>("failed", false));
    auto model = TickModel(list);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

    EXPECT_TRUE(model->flags(model->index(0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model->flags(model->index(1)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model->setData(model->index(1), Qt::Checked, Qt::CheckStateRole)) << "an untickable row refuses";
    EXPECT_FALSE(list[1]->IsTicked());
    EXPECT_TRUE(model->setData(model->index(0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(list[0]->IsTicked());
    ASSERT_EQ(changed.count(), 1) << "one repaint per change, not one from the edit and one from the item";
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);

    // Rows move: the item is still found at its new row, and a removed item is no longer followed.
    auto inserted = std::make_shared<Tick>("new");
    list.Insert(0, inserted);
    changed.clear();
    list[1]->SetIsTicked(false);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    const auto removed = list[1];
    list.RemoveAt(1);
    changed.clear();
    removed->SetIsTicked(true);
    EXPECT_EQ(changed.count(), 0);

    // After a reset only the new items count.
    auto kept = std::make_shared<Tick>("kept");
    list.ReplaceAll({kept});
    changed.clear();
    inserted->SetIsTicked(true);
    EXPECT_EQ(changed.count(), 0);
    kept->SetIsTicked(true);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(model->index(0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}
