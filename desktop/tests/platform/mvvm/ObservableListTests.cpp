#include "platform/mvvm/ListModelAdapter.h"
#include "platform/mvvm/ObservableList.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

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
