/*
 * Answers each of the program's dialogs by taking the front item of a queued list, and falls back
 * to a fixed answer when the list is empty. Every question, document and started program is
 * appended to a record list, so a test can check what was asked and in what order.
 */
#include "support/ScriptedOperator.h"

namespace hdv::test {

bool ScriptedOperator::askOkCancel(const QString& text, const QString& title) {
    questions.append({title, text});
    return okAnswers.isEmpty() ? true : okAnswers.takeFirst();
}

void ScriptedOperator::message(const QString& text, const QString& title) {
    questions.append({title, text});
}

// The question and its initial text are appended together, so the two lists stay index-aligned,
// with one entry per call.
std::optional<QString> ScriptedOperator::enterData(const QString& question, const QString& initialText) {
    dataQuestions.append(question);
    dataInitialTexts.append(initialText);
    if (dataAnswers.isEmpty())
        return std::nullopt;
    return dataAnswers.takeFirst();
}

// Open and save draw from the same queue, so a test lists file answers in the order the dialogs
// appear, whichever kind each one is.
QString ScriptedOperator::openFileName(const QString&, const QString&, const QString&) {
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString ScriptedOperator::saveFileName(const QString&, const QString&, const QString&) {
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

bool ScriptedOperator::openDocument(const QString& path) {
    openedDocuments.append(path);
    return documentsOpen;
}

bool ScriptedOperator::startProgram(const QString& program, const QStringList& arguments) {
    startedPrograms.append(QStringList{program} + arguments);
    return programsStart;
}

} // namespace hdv::test
