// Nothing is lost between the editor and the disk: unsaved edits are asked
// about at Quit and before another file opens, a file changed on disk at
// Save, the compared original is kept from Save As, and the real question box
// shows its buttons in the order asked.
#include "qtprompts.h"
#include "testsupport.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QMimeData>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

using namespace testsupport;

namespace {

// Save, Discard and Cancel are positions in LossButtons, so the two lists must keep the same
// order. Escape is negative and so matches no button.
enum Answer { Save = 0, Discard = 1, Cancel = 2, Escape = -1 };
// Positions in YesNoButtons. Yes equals Save and No equals Discard as numbers, so an answer only
// has meaning together with the question it is given to.
enum YesNo { Yes = 0, No = 1 };
// Differs from Escape's -1, so a row can tell a question that was escaped from one that must not
// come up at all.
constexpr int NotAsked = -2;

const QStringList LossButtons = {QStringLiteral("&Save"), QStringLiteral("&Discard"), QStringLiteral("Cancel")};
const QStringList YesNoButtons = {QStringLiteral("&Yes"), QStringLiteral("&No")};
const FakePrompts::Message OverOriginal{QStringLiteral("The ROM cannot be saved over its original."),
                                        QStringLiteral("Error"), UserPrompts::Icon::Error};

// The file name is fixed because openRom() gives the opened file that name. With "quitting" the
// text ends in "Save them before quitting?".
QString lossText(const QString& before)
{
    return QStringLiteral("The changes to hello.nes are not saved. Save them before %1?").arg(before);
}

// A new modification time, nothing else.
bool touch(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return false;
    // utimensat sets both times at once, so the access time read above is handed back as it was.
    timespec times[2] = {info.st_atim, info.st_mtim};
    // The remainder keeps the nanoseconds within 0 to 999999999, the range utimensat accepts. 5
    // becomes 6, and 999999999 becomes 0 with the seconds left alone: an earlier time, but still a
    // different one, which is all that is needed.
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    return ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
}

// A file of that name written anew, as an assembler writes its output.
bool rebuild(const QString& path, const QByteArray& bytes)
{
    // Removing first makes this a new file rather than new contents in the old one. The path must
    // exist: if the removal fails, nothing is written and the result is false.
    return QFile::remove(path) && testsupport::writeFile(path, bytes);
}

struct Fixture : WindowFixture {
    // Multiplying by 0x030303 gives three equal bytes for small k: 2 gives 0x060606, and 85 gives
    // 0xFFFFFF, the last value that fits 24 bits.
    Fixture() : WindowFixture(paletteFileBytes([](int k) { return 0x030303u * std::uint32_t(k); })) {}

    // Returns the path of the opened file. The tests rely on both the 1000 bytes and the name,
    // which appears in the questions' texts.
    QString openRom() { return openBytes(ramp(1000), QStringLiteral("hello.nes")); }

    // The steps before the command: "edit", "undo", "save", "touch", "folder"
    // (a folder in the file's place, so a save fails).
    void run(const QString& steps, const QString& path)
    {
        // The file steps hold path by reference, which is sound because the actions are used only
        // during this call. A QVERIFY that fails in a step records the failure but returns from
        // that lambda alone. "edit" changes the document directly, while "undo" and "save" go
        // through the window's actions.
        runScript(steps, StepActions{
            {QStringLiteral("edit"), [this](const Step&) { QVERIFY(document.setByte(20, 0x30)); }},
            {QStringLiteral("undo"), [this](const Step&) { window->action("undo")->trigger(); }},
            {QStringLiteral("save"), [this](const Step&) { window->action("save")->trigger(); }},
            {QStringLiteral("touch"), [&path](const Step&) { QVERIFY(touch(path)); }},
            {QStringLiteral("folder"), [&path](const Step&) { QVERIFY(QFile::remove(path) && QDir().mkdir(path)); }},
        });
    }

    // Sends the enter event and then the drop, the order in which a real drag reaches a window.
    // Both events only point to data, so it has to outlive them. sendEvent returns after the event
    // is handled, so the caller can check the outcome at once.
    void drop(const QString& path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at(50, 50);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &dropped);
    }
};

// Lays button boxes out as GNOME does, Accept last.
class GnomeOrderStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // Only the button layout hint is answered here; the other hints go on to the base style, so
    // the rest of the look stays as it was.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::GnomeLayout;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// The captions of a box's buttons as they stand, left to right.
QStringList captionsLeftToRight(const QList<QAbstractButton*>& buttons)
{
    QList<QAbstractButton*> sorted = buttons;
    // Global positions put the buttons on one scale whatever their parent widget. They are
    // meaningful only after layout, so the box must be on the screen before this is called.
    std::sort(sorted.begin(), sorted.end(), [](const QAbstractButton* a, const QAbstractButton* b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    QStringList captions;
    // The text keeps its "&" mnemonic mark, so the expected captions must have it too.
    for (const QAbstractButton* button : sorted)
        captions << button->text();
    return captions;
}

// The windows on the screen: the main window and the tool windows it shows.
int visibleWindows()
{
    // Qt lists hidden top-level widgets as well, hence the count by visibility.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return int(std::count_if(windows.begin(), windows.end(), [](const QWidget* w) { return w->isVisible(); }));
}

}  // namespace

// Qt Test runs a test slot once for each row of the slot with the same name plus _data. The tests
// that use the main window build a Fixture of their own on each run, so no edits, answers or files
// carry over between rows.
class TestUnsavedEdits : public QObject {
    Q_OBJECT

private slots:
    // ---- Quit ----

    void quit_data()
    {
        QTest::addColumn<QString>("steps");
        // Answers in the order the questions come up; the questions column says how many must have
        // been asked.
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");  // the file holds the bytes; else it is as before Quit
        QTest::newRow("no edits") << "" << QList<int>{} << false << 0 << true << true;
        QTest::newRow("an edit, Save") << "edit" << QList<int>{Save} << false << 1 << true << true;
        // Undo brings the document back to its saved state, so there is nothing to ask about and
        // the file stays as it was.
        QTest::newRow("an edit undone") << "edit; undo" << QList<int>{} << false << 0 << true << false;
        QTest::newRow("after a save") << "edit; save" << QList<int>{} << false << 0 << true << true;
        // A failed Save must count as not saved: the window stays open, with the edit still in it.
        QTest::newRow("a Save that fails") << "edit; folder" << QList<int>{Save} << false << 1 << false << false;
        QTest::newRow("Discard") << "edit" << QList<int>{Discard} << false << 1 << true << false;
        QTest::newRow("Cancel") << "edit" << QList<int>{Cancel} << false << 1 << false << false;
        QTest::newRow("Escape") << "edit" << QList<int>{Escape} << false << 1 << false << false;
        QTest::newRow("the close box, Save") << "edit" << QList<int>{Save} << true << 1 << true << true;
        QTest::newRow("the close box, Cancel") << "edit" << QList<int>{Cancel} << true << 1 << false << false;
        // Two questions in a row: Save answers the one about lost edits, then No answers the one
        // about the changed file. Since nothing was written, quitting must stop there.
        QTest::newRow("Save, then No to a file changed on disk")
            << "edit; touch" << QList<int>{Save, No} << false << 2 << false << false;
        QTest::newRow("Save, then Yes to a file changed on disk")
            << "edit; touch" << QList<int>{Save, Yes} << false << 2 << true << true;
    }
    void quit()
    {
        QFETCH(QString, steps);
        QFETCH(QList<int>, answers);
        QFETCH(bool, closeBox);
        QFETCH(int, questions);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        Fixture f;
        MainWindow& w = f.w();
        const QString path = f.openRom();
        w.show();
        // The window has to be really on the screen: the close box rows use its window handle, and
        // the checks count visible windows.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.action("tilePreview")->trigger();
        w.action("romInformation")->trigger();
        // The main window and the two tool windows just opened. The check after Quit relies on
        // this number.
        QCOMPARE(visibleWindows(), 3);
        f.run(steps, path);
        // Read after the steps, so in the "after a save" row it already holds the saved edit.
        const QByteArray before = readFile(path);
        const QStringList shown = f.snap();
        f.prompts.answers = answers;

        // The close box rows close the native window and bypass the Quit action, so both ways out
        // must lead to the same question.
        if (closeBox)
            w.windowHandle()->close();
        else
            w.action("quit")->trigger();

        QCOMPARE(f.prompts.questions.size(), questions);
        // Only the first question is looked at in detail. A second one, about the file changed on
        // disk, is just counted here; saveChangedOnDisk() checks its wording and buttons.
        if (questions > 0) {
            const FakePrompts::Question& asked = f.prompts.questions[0];
            QCOMPARE(asked.text, lossText(QStringLiteral("quitting")));
            QCOMPARE(asked.title, QStringLiteral("Chromawick"));
            QCOMPARE(asked.icon, UserPrompts::Icon::Warning);
            QCOMPARE(asked.buttons, LossButtons);
            // Return saves and Escape cancels: positions 0 and 2 in LossButtons.
            QCOMPARE(asked.defaultButton, 0);
            QCOMPARE(asked.escapeButton, 2);
        }
        QCOMPARE(w.isVisible(), !closes);
        // The tool windows go with the main window, and stay with it.
        QCOMPARE(visibleWindows(), closes ? 0 : 3);
        // With a folder at the path there are no file bytes to compare, so the error message is
        // checked instead.
        if (steps.contains(QLatin1String("folder"))) {
            QCOMPARE(f.prompts.messages.size(), 1);
            QCOMPARE(f.prompts.messages[0].text, QStringLiteral("The file could not be saved: Is a directory"));
        } else {
            QVERIFY(f.prompts.messages.isEmpty());
            QCOMPARE(readFile(path), saved ? bufferBytes(f.document) : before);
        }
        // A Quit that was called off must leave the display just as it was before the command.
        if (!closes)
            QCOMPARE(f.snap(), shown);
    }

    // ---- another file ----

    void openAnother_data()
    {
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("saved");
        // Each case runs twice, once through the menu and once through a drop, because both must
        // guard the edits alike. The seven cases make fourteen rows.
        for (const bool drop : {false, true}) {
            const char* how = drop ? "a drop" : "File > Open";
            QTest::addRow("no edits, %s", how) << drop << "" << QList<int>{} << false << true << true;
            QTest::addRow("an edit undone, %s", how) << drop << "edit; undo" << QList<int>{} << false << true << false;
            QTest::addRow("an edit, Save, %s", how) << drop << "edit" << QList<int>{Save} << true << true << true;
            QTest::addRow("an edit, Discard, %s", how) << drop << "edit" << QList<int>{Discard} << true << true << false;
            QTest::addRow("an edit, Cancel, %s", how) << drop << "edit" << QList<int>{Cancel} << true << false << false;
            QTest::addRow("an edit, Escape, %s", how) << drop << "edit" << QList<int>{Escape} << true << false << false;
            QTest::addRow("an edit, a Save that fails, %s", how)
                << drop << "edit; folder" << QList<int>{Save} << true << false << false;
        }
    }
    void openAnother()
    {
        QFETCH(bool, drop);
        QFETCH(QString, steps);
        QFETCH(QList<int>, answers);
        QFETCH(bool, asked);
        QFETCH(bool, opens);
        QFETCH(bool, saved);
        Fixture f;
        const QString path = f.openRom();
        // 3000 bytes against the 1000 of the first file, so the two documents cannot be mistaken
        // for each other.
        const QString other = f.writeFile(QStringLiteral("other.nes"), ramp(3000));
        f.run(steps, path);
        const QByteArray before = readFile(path);
        // Kept now because a successful open replaces the document, and the saved bytes could then
        // no longer be read from it.
        const QByteArray buffer = bufferBytes(f.document);
        f.prompts.answers = answers;
        f.prompts.files = {other};

        if (drop)
            f.drop(other);
        else
            f.w().action("open")->trigger();

        QCOMPARE(f.prompts.questions.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(f.prompts.questions[0].text, lossText(QStringLiteral("opening another file")));
        // The file dialog comes only once the edits are dealt with.
        if (!drop)
            QCOMPARE(f.prompts.files.isEmpty(), opens);
        QCOMPARE(f.document.path(), opens ? other : path);
        QCOMPARE(bufferBytes(f.document), opens ? ramp(3000) : buffer);
        if (!steps.contains(QLatin1String("folder")))
            QCOMPARE(readFile(path), saved ? buffer : before);
    }

    // ---- a file changed on disk ----

    void saveChangedOnDisk_data()
    {
        QTest::addColumn<QString>("disk");  // "longer", "shorter", "touch", "delete", "none"
        QTest::addColumn<int>("answer");    // NotAsked, or the answer
        QTest::addColumn<bool>("written");
        // The opened file has 1000 bytes. "longer" makes it 3000, "shorter" 500, and "touch" keeps
        // size and contents, so the time alone must be enough to bring up the question.
        for (const char* change : {"longer", "shorter", "touch"}) {
            QTest::addRow("%s, Yes", change) << change << int(Yes) << true;
            QTest::addRow("%s, No", change) << change << int(No) << false;
            QTest::addRow("%s, Escape", change) << change << int(Escape) << false;
        }
        // With the file gone there is nothing to overwrite: Save writes it again without asking.
        QTest::newRow("deleted") << "delete" << NotAsked << true;
        QTest::newRow("untouched") << "none" << NotAsked << true;
    }
    void saveChangedOnDisk()
    {
        QFETCH(QString, disk);
        QFETCH(int, answer);
        QFETCH(bool, written);
        Fixture f;
        const QString path = f.openRom();
        QVERIFY(f.document.setByte(20, 0x30));
        if (disk == QLatin1String("longer"))
            QVERIFY(rebuild(path, QByteArray(3000, '\x55')));
        else if (disk == QLatin1String("shorter"))
            QVERIFY(rebuild(path, QByteArray(500, '\x55')));
        else if (disk == QLatin1String("touch"))
            QVERIFY(touch(path));
        else if (disk == QLatin1String("delete"))
            QVERIFY(QFile::remove(path));
        // Taken after the change on disk, so a refused Save is checked against the other program's
        // bytes, not those first opened.
        const QByteArray before = readFile(path);
        // In the NotAsked rows this queues -2, which no question is expected to take.
        f.prompts.answers = {answer};

        f.w().action("save")->trigger();

        QCOMPARE(f.prompts.questions.size(), answer == NotAsked ? 0 : 1);
        if (answer != NotAsked) {
            const FakePrompts::Question& asked = f.prompts.questions[0];
            QCOMPARE(asked.text, QStringLiteral("hello.nes has changed on disk since it was opened or saved. Save over it?"));
            QCOMPARE(asked.title, QStringLiteral("Save"));
            QCOMPARE(asked.icon, UserPrompts::Icon::Warning);
            QCOMPARE(asked.buttons, YesNoButtons);
            // No is both the default and the Escape button, so a hasty key press does not
            // overwrite the file.
            QCOMPARE(asked.defaultButton, 1);
            QCOMPARE(asked.escapeButton, 1);
        }
        QVERIFY(f.prompts.messages.isEmpty());
        // Yes writes the bytes alone, none of the rebuilt file's.
        QCOMPARE(readFile(path), written ? bufferBytes(f.document) : before);
        QCOMPARE(f.document.history().isClean(), written);
        if (!written)
            return;
        // Written, the file is the program's again: the next Save asks nothing.
        QVERIFY(f.document.setByte(21, 0x31));
        f.w().action("save")->trigger();
        // The list keeps growing over the test, so an unchanged size means that the second Save
        // asked nothing.
        QCOMPARE(f.prompts.questions.size(), answer == NotAsked ? 0 : 1);
        QCOMPARE(readFile(path), bufferBytes(f.document));
    }

    // ---- the compared original ----

    void saveAsOverOriginal_data()
    {
        QTest::addColumn<QString>("target");  // "original", "link" (to it), "other"
        QTest::addColumn<bool>("refused");
        QTest::newRow("the original") << "original" << true;
        QTest::newRow("a link to the original") << "link" << true;
        QTest::newRow("another file") << "other" << false;
    }
    void saveAsOverOriginal()
    {
        QFETCH(QString, target);
        QFETCH(bool, refused);
        Fixture f;
        const QString path = f.openRom();
        const QString original = f.writeFile(QStringLiteral("original.nes"), ramp(1000));
        // The link is another path to the same file, so comparing path texts would not be enough
        // to refuse it.
        QVERIFY(QFile::link(original, f.pathOf(QStringLiteral("link.nes"))));
        f.prompts.files = {original};
        f.w().action("compare")->trigger();
        QVERIFY(f.document.hasComparedOriginal());
        QVERIFY(f.document.setByte(20, 0x30));
        // The target column doubles as the file name: "link" gives link.nes, the link made above.
        // other.nes does not exist yet.
        const QString chosen = f.pathOf(target + QStringLiteral(".nes"));
        f.prompts.files = {chosen};

        f.w().action("saveAs")->trigger();

        // A refusal leaves three things alone: the original's bytes, the document's own path, and
        // the edit, which still counts as unsaved.
        if (refused) {
            QCOMPARE(f.prompts.messages, QList<FakePrompts::Message>{OverOriginal});
            QCOMPARE(readFile(original), ramp(1000));
            QCOMPARE(f.document.path(), path);
            QVERIFY(!f.document.history().isClean());
        } else {
            QVERIFY(f.prompts.messages.isEmpty());
            QCOMPARE(readFile(chosen), bufferBytes(f.document));
            QCOMPARE(f.document.path(), chosen);
        }
    }

    // Compared with itself, the file is still saved by Save.
    void saveOverComparedSelf()
    {
        Fixture f;
        const QString path = f.openRom();
        // The document's own file becomes the compared original. The refusal tested above is for
        // Save As and must not block a plain Save.
        f.prompts.files = {path};
        f.w().action("compare")->trigger();
        QVERIFY(f.document.setByte(20, 0x30));

        f.w().action("save")->trigger();

        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(readFile(path), bufferBytes(f.document));
    }

    // ---- the real question box ----

    // Whatever order the desktop gives a button box, a question shows its
    // buttons as asked; the default and Escape are the ones asked for.
    void questionBox_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("escapeButton");
        QTest::newRow("unsaved edits") << LossButtons << 0 << 2;
        QTest::newRow("changed on disk") << YesNoButtons << 1 << 1;
    }
    void questionBox()
    {
        QFETCH(QStringList, captions);
        QFETCH(int, defaultButton);
        QFETCH(int, escapeButton);
        // The style stays set for the whole application, so the second row finds it in place and
        // does not install another.
        if (dynamic_cast<GnomeOrderStyle*>(QApplication::style()) == nullptr)
            QApplication::setStyle(new GnomeOrderStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
        QList<UserPrompts::Button> buttons;
        using Role = UserPrompts::Button::Role;
        // The number of captions tells the two questions apart. Roles are matched to captions by
        // position, so both lists must be in the same order.
        const QList<Role> roles = captions.size() == 3 ? QList<Role>{Role::Accept, Role::Destructive, Role::Reject}
                                                       : QList<Role>{Role::Yes, Role::No};
        for (int i = 0; i < captions.size(); ++i)
            buttons.append({captions[i], roles[i]});

        // The desktop's own order differs, or the test shows nothing.
        QDialogButtonBox plain;
        plain.addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
        plain.addButton(QStringLiteral("&Discard"), QDialogButtonBox::DestructiveRole);
        plain.addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        // Save was added first, yet Discard stands leftmost, which proves that the style reorders
        // an ordinary box.
        QCOMPARE(captionsLeftToRight(plain.buttons()).constFirst(), QStringLiteral("&Discard"));
        plain.hide();

        QtPrompts prompts;
        QStringList shown;
        QString title;
        QString shownDefault;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // ask() does not return until the box is closed, so the timer is set beforehand and fires
        // in the box's own event loop. The locals captured by reference are still alive then.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            shown = captionsLeftToRight(box->buttons());
            title = box->windowTitle();
            icon = box->icon();
            // Without a default button the text stays empty, and the comparison below fails
            // instead of a null pointer being used.
            shownDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
            // Comes last because it closes the box, after which its buttons can no longer be read.
            QTest::keyClick(box, Qt::Key_Escape);
        });

        const int chosen = prompts.ask(QStringLiteral("Question?"), QStringLiteral("Chromawick"),
                                       UserPrompts::Icon::Warning, buttons, defaultButton, escapeButton);

        QCOMPARE(shown, captions);
        QCOMPARE(title, QStringLiteral("Chromawick"));
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(shownDefault, captions[defaultButton]);
        // Escape must return the position asked for: 2, Cancel, for unsaved edits and 1, No, for a
        // file changed on disk.
        QCOMPARE(chosen, escapeButton);
    }
};

// Creates the QApplication that the widgets need and runs the slots. The class is declared in a
// source file, not a header, so its moc output has to be included below.
QTEST_MAIN(TestUnsavedEdits)
#include "tst_unsavededits.moc"
