#include "platform/ui/ItemsHost.h"

#include "platform/ui/Binder.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <gtest/gtest.h>

using namespace Tessary::Platform;

namespace {

QStringList Shown(const Ui::ItemsHost& host)
{
    QStringList texts;
    for (int i = 0; i < host.Count(); ++i)
        texts.append(static_cast<QLabel*>(host.ViewAt(i))->text());
    return texts;
}

class TextModel : public Mvvm::ViewModelBase {
public:
    const QString& Text() const { return m_text; }
    void SetText(QString value)
    {
        ++sets;
        SetProperty(m_text, std::move(value), "Text");
    }
    int sets = 0;

private:
    QString m_text;
};

} // namespace

TEST(ItemsHost, FollowsInsertsRemovesReplacementsAndResetsAndDeletesViewsThatLeave)
{
    Mvvm::ObservableList<QString> list;
    list.Append("a");
    Ui::ItemsHost* host = Ui::ItemsHost::Over<QString>(&list, [](const QString& item) -> QWidget* { return new QLabel(item); });
    std::unique_ptr<Ui::ItemsHost> owner(host);
    int changes = 0;
    QObject::connect(host, &Ui::ItemsHost::ItemsChanged, [&] { ++changes; });
    EXPECT_EQ(Shown(*host), QStringList({"a"}));

    list.Append("c");
    list.Insert(1, "b");
    EXPECT_EQ(Shown(*host), QStringList({"a", "b", "c"}));
    QPointer<QWidget> middle = host->ViewAt(1);
    list.RemoveAt(1);
    EXPECT_EQ(Shown(*host), QStringList({"a", "c"}));
    EXPECT_TRUE(middle.isNull());
    list.Set(0, "z");
    EXPECT_EQ(Shown(*host), QStringList({"z", "c"}));
    list.ReplaceAll({"x"});
    EXPECT_EQ(Shown(*host), QStringList({"x"}));
    list.Clear();
    EXPECT_EQ(host->Count(), 0);
    EXPECT_EQ(changes, 7);
}

TEST(BinderPlainText, TwoWayWithoutEchoAndQuietOnceTheModelIsGone)
{
    QWidget view;
    auto* edit = new QPlainTextEdit(&view);
    auto model = std::make_unique<TextModel>();
    model->SetText("first");
    model->sets = 0;
    auto* binder = new Ui::Binder(&view);
    TextModel* m = model.get();
    binder->TwoWay(edit, *m, "Text", [m] { return m->Text(); }, [m](const QString& text) { m->SetText(text); });
    EXPECT_EQ(edit->toPlainText(), "first");
    EXPECT_EQ(model->sets, 0) << "showing the model's value writes nothing back";
    edit->setPlainText("line one\nline two");
    EXPECT_EQ(model->Text(), "line one\nline two");
    EXPECT_EQ(model->sets, 1);
    model->SetText("from the model");
    EXPECT_EQ(edit->toPlainText(), "from the model");
    EXPECT_EQ(model->sets, 2);
    model.reset();
    edit->setPlainText("after"); // must not reach the gone model
}

TEST(BinderComboText, TheTypedTextStaysWhileTheItemsChangeAndAPickIsWritten)
{
    QWidget view;
    auto* combo = new QComboBox(&view);
    TextModel model;
    Mvvm::ObservableList<QString> items;
    auto* binder = new Ui::Binder(&view);
    binder->EditText(combo, model, "Text", [&] { return model.Text(); }, [&](const QString& text) { model.SetText(text); });
    binder->Items(combo, &items);
    EXPECT_TRUE(combo->isEditable());
    model.SetText("my-model");
    EXPECT_EQ(combo->currentText(), "my-model");
    items.ReplaceAll({"model-new", "model-old"});
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), "my-model") << "new items leave the typed text alone";
    EXPECT_EQ(model.Text(), "my-model");
    combo->setCurrentIndex(1);
    EXPECT_EQ(model.Text(), "model-old");
    combo->setEditText("typed");
    EXPECT_EQ(model.Text(), "typed");
    items.Clear();
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(model.Text(), "typed");
}
