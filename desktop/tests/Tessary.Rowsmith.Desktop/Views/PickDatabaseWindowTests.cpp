#include "../ViewModels/PickerFixture.h"

#include "Tessary.Rowsmith.Desktop/Views/PickDatabaseWindow.h"
#include "platform/ui/PasswordBox.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using namespace Tessary;
using namespace Tessary::Tests;
using namespace Tessary::Tests::Picker;
using namespace Tessary::Tests::Tds;
using Rowsmith::Desktop::Views::PickDatabaseWindow;

namespace {

const char* const ListQuery = "SELECT name FROM sys.databases WHERE database_id > 4 AND state = 0 AND name NOT IN "
                              "(N'master', N'tempdb', N'model', N'msdb') ORDER BY name";
const char* const TestQuery = "SELECT CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)), CAST(SERVERPROPERTY('Edition') "
                              "AS nvarchar(128)), SUSER_SNAME(), DB_NAME()";

ServerOptions Tls()
{
    ServerOptions options;
    options.encryption = Encryption::Required;
    return options;
}

// The picker window shown over an owner, as the window service shows it.
struct PickerWindowTest : PickerFixture {
    PickDatabaseWindow* Open(PickDatabaseViewModel* model)
    {
        owner.setGeometry(100, 100, 900, 700);
        owner.show();
        auto* window = new PickDatabaseWindow(model, &owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->open();
        EXPECT_TRUE(PumpUntil([window] { return window->HasOpened(); }));
        return window;
    }

    template <class T>
    static T* Find(QWidget* window, const char* name)
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QWidget owner;
};

} // namespace

TEST(PickDatabaseWindowPlacement, GrowthMovesUpByHalfRoundedToEvenAndStopsAtTheScreensTop)
{
    const struct {
        const char* name;
        double ratio;
        int oldHeight, newHeight;
        int shift;
    } shifts[] = {
        {"grows at 100 %", 1.0, 500, 600, 50},
        {"one pixel at 100 % does not move", 1.0, 500, 501, 0},
        {"three pixels: 1.5 goes to 2", 1.0, 500, 503, 2},
        {"five pixels: 2.5 goes to 2", 1.0, 500, 505, 2},
        {"shrinks: moves down", 1.0, 600, 500, -50},
        {"one pixel shrink does not move", 1.0, 501, 500, 0},
        {"one pixel at 150 %", 1.5, 500, 501, 1},
        {"two pixels at 150 %: 1.5 goes to 2", 1.5, 500, 502, 2},
        {"grows at 150 %", 1.5, 500, 600, 75},
    };
    for (const auto& c : shifts)
        EXPECT_EQ(PickDatabaseWindow::ShiftFor(c.ratio, c.oldHeight, c.newHeight), c.shift) << c.name;

    const struct {
        const char* name;
        int top, shift;
        double ratio;
        std::optional<int> screenTop;
        int expected;
    } tops[] = {
        {"moves up", 300, 50, 1.0, 0, 250},
        {"stops at the working area", 20, 50, 1.0, 30, 30},
        {"no screen: no limit", 20, 50, 1.0, std::nullopt, -30},
        {"physical pixels at 150 %", 200, 75, 1.5, 0, 150},
        {"moves down", 250, -50, 1.0, 0, 300},
    };
    for (const auto& c : tops)
        EXPECT_EQ(PickDatabaseWindow::TopAfter(c.top, c.shift, c.ratio, c.screenTop), c.expected) << c.name;
}

TEST_F(PickerWindowTest, SwitchingKindGrowsTheWindowAndKeepsItsMiddle)
{
    PickDatabaseViewModel model(services, QStringLiteral("Source: the database to copy rows from"), std::nullopt);
    PickDatabaseWindow* window = Open(&model);
    EXPECT_EQ(window->width(), 640);
    const int height = window->height();
    const int top = window->y();
    const int middle = top + height / 2;

    Find<QRadioButton>(window, "IsNamedServer")->click();
    EXPECT_FALSE(model.IsAzure());
    ASSERT_TRUE(PumpUntil([&] { return window->height() > height + 40; }));
    QTest::qWait(50);
    EXPECT_NEAR(window->y() + window->height() / 2, middle, 1) << "moved up by half of what it grew";
    EXPECT_LT(window->y(), top);
    EXPECT_TRUE(Find<QWidget>(window, "ServerPanel")->isVisible());

    Find<QRadioButton>(window, "IsAzure")->click();
    ASSERT_TRUE(PumpUntil([&] { return window->height() == height; }));
    QTest::qWait(50);
    EXPECT_NEAR(window->y(), top, 1) << "shrinking moves it back down";
    window->close();
}

TEST_F(PickerWindowTest, ASqlLoginShowsBulletsAndRevealsOnlyWhileHeld)
{
    PickDatabaseViewModel model(services, QStringLiteral("Target"), std::nullopt);
    PickDatabaseWindow* window = Open(&model);
    Find<QRadioButton>(window, "IsNamedServer")->click();
    auto* password = Find<Platform::Ui::PasswordBox>(window, "Password");
    EXPECT_FALSE(password->isVisible());
    Find<QRadioButton>(window, "UseSqlLogin")->click();
    EXPECT_TRUE(model.UseSqlLogin());
    EXPECT_FALSE(model.UseWindows());
    ASSERT_TRUE(PumpUntil([&] { return password->isVisible(); }));
    EXPECT_TRUE(Find<QWidget>(window, "RememberPassword")->isVisible());

    QTest::keyClicks(password->LineEdit(), QStringLiteral("s3cret"));
    EXPECT_EQ(model.Password(), QStringLiteral("s3cret"));
    EXPECT_EQ(password->LineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->LineEdit()->displayText(), QString(6, QChar(0x2022)));
    QTest::qWait(100); // the window grows to fit the login row first
    QTest::mousePress(password->RevealButton(), Qt::LeftButton);
    EXPECT_EQ(password->LineEdit()->displayText(), QStringLiteral("s3cret"));
    QTest::mouseRelease(password->RevealButton(), Qt::LeftButton);
    EXPECT_EQ(password->LineEdit()->echoMode(), QLineEdit::Password);

    model.SetUseEntra(true);
    EXPECT_TRUE(Find<QRadioButton>(window, "UseEntra")->isChecked()) << "the group follows the model";
    window->close();
}

TEST_F(PickerWindowTest, EnterPressesNothingAndAcceptingClosesTheWindow)
{
    TdsTestServer server(Tls());
    server.On(QString::fromLatin1(TestQuery),
              Response().ResultSet({Column::NVarChar("v", 128), Column::NVarChar("e", 128), Column::NVarChar("l", 128),
                                    Column::NVarChar("d", 128)},
                                   {{"16.0", "Developer", "tester", "Shop"}}));
    auto model = NamedPicker(server);
    PickDatabaseWindow* window = Open(model.get());
    QPointer<PickDatabaseWindow> alive(window);
    auto* database = Find<QLineEdit>(window, "DatabaseName");
    database->setFocus();
    QTest::keyClicks(database, QStringLiteral("Shop"));
    QTest::keyClick(database, Qt::Key_Return);
    QTest::qWait(100);
    EXPECT_TRUE(window->isVisible()) << "Enter pressed no button";
    EXPECT_FALSE(model->PickCommand()->IsRunning());
    EXPECT_EQ(server.Connections(), 0);

    auto* password = Find<Platform::Ui::PasswordBox>(window, "Password");
    QTest::keyClicks(password->LineEdit(), QStringLiteral("Pa55word!"));
    Find<QPushButton>(window, "PickCommand")->click();
    ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); })) << "closes once the model accepted";
    EXPECT_TRUE(model->IsDone());
    EXPECT_EQ(model->Result()->Database, QStringLiteral("Shop"));
}

TEST_F(PickerWindowTest, ClosingDuringAListingCancelsIt)
{
    TdsTestServer server(Tls());
    server.On(QString::fromLatin1(ListQuery), Response().Pause(10000).ResultSet({Column::NVarChar("name", 128)}, {{"Shop"}}));
    auto model = NamedPicker(server);
    model->SetPassword(QStringLiteral("Pa55word!"));
    PickDatabaseWindow* window = Open(model.get());
    Find<QPushButton>(window, "ListCommand")->click();
    ASSERT_TRUE(PumpUntil([&] { return model->IsBusy() && server.Connections() > 0; }));
    EXPECT_FALSE(Find<QPushButton>(window, "PickCommand")->isEnabled()) << "no test while busy";
    EXPECT_TRUE(Find<QPushButton>(window, "ListCommand")->isEnabled() == false) << "the listing runs once at a time";
    Find<QPushButton>(window, "OnClose")->click();
    ASSERT_TRUE(PumpUntil([&] { return !model->ListCommand()->IsRunning(); }, 3000)) << "the listing was cancelled";
    EXPECT_EQ(model->Error(), QStringLiteral("The operation was canceled. You can type the database's name instead."));
    EXPECT_FALSE(model->IsDone());
}

TEST_F(PickerWindowTest, ManyDatabasesScrollInsteadOfGrowingTheWindowPastItsMaximum)
{
    TdsTestServer server(Tls());
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 120; ++i)
        rows.push_back({QStringLiteral("Database%1").arg(i, 3, 10, QLatin1Char('0'))});
    server.On(QString::fromLatin1(ListQuery), Response().ResultSet({Column::NVarChar("name", 128)}, rows));
    auto model = NamedPicker(server);
    model->SetPassword(QStringLiteral("Pa55word!"));
    PickDatabaseWindow* window = Open(model.get());
    Find<QPushButton>(window, "ListCommand")->click();
    ASSERT_TRUE(PumpUntil([&] { return model->Choices().Count() == 120; }));
    QTest::qWait(100);
    auto* list = Find<QListView>(window, "Choices");
    EXPECT_LE(list->height(), 400);
    EXPECT_GT(list->height(), 200);
    EXPECT_LE(window->height(), 780);
    list->setCurrentIndex(list->model()->index(5, 0));
    EXPECT_EQ(model->SelectedChoice(), model->Choices()[5]) << "the selection reaches the model";
    window->close();
}
