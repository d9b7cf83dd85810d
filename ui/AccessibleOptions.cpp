#include "ui/AccessibleOptions.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRadioButton>

namespace hdv::ui {

namespace {

/// A radio button as a screen reader knows one: its role, caption, checked state and the press action.
class AccessibleOption final : public QAccessibleWidget {
public:
    explicit AccessibleOption(QRadioButton* option) : QAccessibleWidget(option, QAccessible::RadioButton) {}

    QRadioButton* option() const { return static_cast<QRadioButton*>(object()); }

    QString text(QAccessible::Text t) const override {
        // Qt would name an unnamed widget in a group box after the box: every option would share one name.
        if (t == QAccessible::Name && option()->accessibleName().isEmpty() && !option()->text().isEmpty())
            return option()->text().remove(QLatin1Char('&'));
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = option()->isChecked();
        return s;
    }

    QStringList actionNames() const override {
        return option()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && option()->isEnabled())
            option()->click();
    }
};

QAccessibleInterface* optionFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QRadioButton") || !object || !object->isWidgetType())
        return nullptr;
    auto* option = static_cast<QRadioButton*>(object);
    // Qt's own interface already reports an exclusive option correctly.
    if (option->autoExclusive())
        return nullptr;
    return new AccessibleOption(option);
}

} // namespace

void InstallAccessibleOptions() {
    static const bool installed = [] {
        QAccessible::installFactory(optionFactory);
        return true;
    }();
    (void)installed;
}

} // namespace hdv::ui
