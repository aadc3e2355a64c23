#pragma once

// Scripts of steps for the tests that replay edits, undo, redo, patches, opens,
// go-tos and clicks: "set 1F5=06; undo; grow 3". One loop runs them all; each
// suite names the verbs it knows, starting from the document's own set.

#include "ipsbytes.h"
#include "patchfile.h"
#include "romdocument.h"

#include <QString>
#include <QStringList>
#include <QTest>

#include <cstdint>
#include <functional>
#include <map>

namespace testsupport {

// One step as written: its verb and the words after it.
struct Step {
    QString text;
    QString verb;
    QStringList args;

    QString arg(int k = 0) const { return args.value(k); }
    // A number: decimal, or hex after "0x".
    int number(int k = 0) const { return arg(k).toInt(nullptr, 0); }
    // An "OFFSET=VALUE" word, both in hex.
    std::int64_t offset(int k = 0) const { return arg(k).section(QLatin1Char('='), 0, 0).toLongLong(nullptr, 16); }
    std::uint8_t value(int k = 0) const
    {
        return static_cast<std::uint8_t>(arg(k).section(QLatin1Char('='), 1).toUInt(nullptr, 16));
    }
};

using StepAction = std::function<void(const Step&)>;
using StepActions = std::map<QString, StepAction>;

// Runs the steps of script, separated by ";", each by the action of its verb,
// then afterEach, if given; an unknown verb or a failed check ends the test.
inline void runScript(const QString& script, const StepActions& actions, const StepAction& afterEach = {})
{
    for (const QString& raw : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        Step step;
        step.text = raw.trimmed();
        step.args = step.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        step.verb = step.args.isEmpty() ? QString() : step.args.takeFirst();
        const auto action = actions.find(step.verb);
        if (action == actions.end())
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + step.text));
        action->second(step);
        if (QTest::currentTestFailed())
            return;
        if (afterEach)
            afterEach(step);
        if (QTest::currentTestFailed())
            return;
    }
}

// The patches of the scripts: "patch O=V" (one byte, hex), "cut N" (to N
// bytes), "grow N [V]" (N bytes of V, hex, 2A if none given, at the end).
inline QByteArray scriptPatch(const Step& step, std::int32_t size)
{
    if (step.verb == QLatin1String("patch"))
        return ipsbytes::ipsPatch(ipsbytes::rec(std::size_t(step.offset()), QByteArray(1, char(step.value()))));
    if (step.verb == QLatin1String("cut"))
        return ipsbytes::cut(std::size_t(step.number()));
    const char value = step.args.size() > 1 ? char(step.arg(1).toUInt(nullptr, 16)) : '\x2A';
    return ipsbytes::ipsPatch(ipsbytes::run(std::size_t(size), std::size_t(step.number()), value));
}

// The steps any document takes: "set O=V" (hex, as the picker stores), "undo",
// "redo", "save", and the patches above, each given to apply (by default the
// applyPatch on the document, which must apply it).
inline StepActions documentSteps(RomDocument& document, std::function<void(const QByteArray&)> apply = {})
{
    if (!apply)
        apply = [&document](const QByteArray& patch) {
            const auto* data = reinterpret_cast<const std::uint8_t*>(patch.constData());
            QCOMPARE(applyPatch(document, {data, std::size_t(patch.size())}).status, PatchResult::Status::Applied);
        };
    const StepAction patch = [&document, apply](const Step& step) { apply(scriptPatch(step, document.size())); };
    return {
        {QStringLiteral("set"), [&document](const Step& step) { QVERIFY(document.setByte(step.offset(), step.value())); }},
        {QStringLiteral("undo"), [&document](const Step&) { document.history().undo(); }},
        {QStringLiteral("redo"), [&document](const Step&) { document.history().redo(); }},
        {QStringLiteral("save"), [&document](const Step&) {
             const FileResult saved = document.save();
             QVERIFY2(saved.ok(), qPrintable(saved.error));
         }},
        {QStringLiteral("patch"), patch},
        {QStringLiteral("cut"), patch},
        {QStringLiteral("grow"), patch},
    };
}

// actions with more, or other, verbs.
inline StepActions operator+(StepActions actions, const StepActions& more)
{
    for (const auto& [verb, action] : more)
        actions[verb] = action;
    return actions;
}

}  // namespace testsupport
