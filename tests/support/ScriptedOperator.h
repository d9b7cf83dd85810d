#pragma once

#include "core/Operator.h"

#include <QList>
#include <QPair>

namespace hdv::test {

/// Answers the program's questions from a script and records what was asked.
class ScriptedOperator final : public Operator, public Shell {
public:
    bool askOkCancel(const QString& text, const QString& title) override;
    void message(const QString& text, const QString& title) override;
    std::optional<QString> enterData(const QString& question, const QString& initialText = {}) override;
    QString openFileName(const QString& title, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& folder, const QString& filter) override;
    void beep() override { ++beeps; }
    void showSplash() override { ++splashShown; }
    bool openDocument(const QString& path) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;

    QList<bool> okAnswers;      // consumed in order; OK when empty
    QList<QString> dataAnswers; // consumed in order (OK with that text); Cancel when none is left
    QList<QString> fileAnswers; // consumed in order; empty (cancel) when none left
    bool documentsOpen = true;
    bool programsStart = true;

    QList<QPair<QString, QString>> questions; // (title, text) of OK/Cancel questions and messages
    QList<QString> dataQuestions;
    QList<QString> dataInitialTexts; // what the field held, one per question
    QList<QString> openedDocuments;
    QList<QStringList> startedPrograms; // program then arguments
    int beeps = 0;
    int splashShown = 0;
};

} // namespace hdv::test
