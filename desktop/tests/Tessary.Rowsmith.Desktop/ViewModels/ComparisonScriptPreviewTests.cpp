// The sync script's preview keeps its first 1,000,000 characters, the limit the view model hands
// the engine, while Save as... still writes the whole script.
#include "ComparisonWriteFixture.h"

#include "platform/mvvm/AsyncRelayCommand.h"

#include <QFile>

namespace Tessary::Tests::Comparison {
namespace {

using ComparisonScriptPreviewTest = ComparisonWriteFixture;

TEST_F(ComparisonScriptPreviewTest, AScriptPastTheLimitIsShownCutThereAndSavedWhole)
{
    constexpr qsizetype limit = 1'000'000;
    using namespace Rowsmith::Testing;
    auto vm = Compared();
    // From now on the source's second row holds a title that alone is longer than the limit.
    const QString title(limit + 100, u'y');
    sql->source = ScriptedConnection(QStringLiteral("source"), sql->log);
    for (int i = 0; i < 2; ++i)
        sql->source.Answer(QList<Rowsmith::DataRow>{Row({Int(1), Text(u"x")}), Row({Int(2), Rowsmith::DataValue(title)})});
    windows.Calls.clear();
    windows.Scripts = {ScriptAction::Save};
    const QString path = folder.File(QStringLiteral("long.sql"));
    windows.Paths = {path};

    Run(vm->ShowScriptCommand()->ExecuteAsync());

    ASSERT_EQ(windows.ScriptTexts.size(), 1);
    const QString& shown = windows.ScriptTexts[0];
    EXPECT_EQ(shown.size(), limit);
    ASSERT_FALSE(windows.Calls.isEmpty());
    EXPECT_TRUE(windows.Calls[0].endsWith(QStringLiteral("It is too long to show in full, so only the start is shown; "
                                                         "Save as... writes all of it.")))
        << windows.Calls[0].toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(file.readAll());
    EXPECT_GT(saved.size(), limit + 100);
    EXPECT_TRUE(saved.contains(title));
    EXPECT_TRUE(saved.startsWith(shown)) << "the preview is the start of the script";
}

} // namespace
} // namespace Tessary::Tests::Comparison
