#pragma once

#include "core/Operator.h"
#include "core/settings/Settings.h"
#include "link/ErrorFrame.h"

#include <QByteArray>
#include <functional>
#include <optional>

namespace hdv {

/// The data-entry dialog: a prompt and the text its field starts with; the entered text, or empty when
/// cancelled.
/// Asks for one rule: the text after OK (which may be empty: keep the stored rule), nothing after Cancel.
using DataEntry = std::function<std::optional<QString>(const QString& prompt, const QString& initialText)>;

/// The operator's data-entry dialog, whose field starts empty: OK on an empty field keeps the stored rule,
/// as Cancel does.
DataEntry EnterDataThrough(Operator& ask);

/// How the set-up learns whether the rules change the device's clock on the days this PC's zone changes.
struct DstRuleHooks {
    /// What differs between the rules and the PC's zone, in sentences; empty when nothing does.
    std::function<QString(const QString& spring, const QString& fall)> differences;
    std::function<void(const QString& text)> note;
};

/// "Daylight Saving Time Setup": asks for the spring and fall change rules (month, day of week, week of
/// month), stores the ones that changed and sends both to the device.
class DstSetup {
public:
    DstSetup(Settings& settings, ErrorFrame& errors, DataEntry enterData,
             std::function<void(const QByteArray&)> sendCom, DstRuleHooks ruleCheck = {});

    /// How "Daylight Saving Setup" ended.
    enum class DstEnd {
        Sent,      // both rules accepted and the device told
        NotSent,   // the rules were accepted but do not make a command
        Malformed, // a typed rule was refused (the error frame says why); nothing was sent
        Cancelled, // the operator cancelled a prompt: nothing stored, nothing sent
    };

    void mnu_dst_setup_Click() { setUpDst(); }
    /// The same, saying how it ended.
    DstEnd setUpDst();

    /// "ASC 20,<spring month>,<spring day>,0,82,<fall month>,<fall day>,0,82,Z    " from two stored rule
    /// texts; nothing when either cannot be read.
    static std::optional<QByteArray> BuildDstCommand(const QString& spring, const QString& fall);

    static QString Prompt(const QString& season);

private:
    /// Checks a typed rule and stores it when it differs from the current one; false after reporting it.
    bool accept(const QString& answer, const QString& current, const QString& season, const QString& key);

    Settings& m_settings;
    ErrorFrame& m_errors;
    DataEntry m_enterData;
    std::function<void(const QByteArray&)> m_sendCom;
    DstRuleHooks m_ruleCheck;
};

} // namespace hdv
