#pragma once

#include <QString>

class QWidget;

namespace dedurovaz {

// The program's messages to the user: a modal box with one fixed text and a
// single OK button that returns when it is dismissed, and the default beep.
// Tests substitute one that records the texts.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual void message(const QString &text) = 0;
    virtual void beep() = 0;
};

// The real one: a QMessageBox titled "Dedurovaz", and QApplication::beep().
class MessageBoxService final : public MessageService {
public:
    explicit MessageBoxService(QWidget *parent = nullptr) : parent_(parent) {}

    void setParent(QWidget *parent) { parent_ = parent; }
    void message(const QString &text) override;
    void beep() override;

private:
    QWidget *parent_;
};

} // namespace dedurovaz
