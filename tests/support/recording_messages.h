#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "platform/widgets/message_service.h"

namespace dedurovaz {

// A message service that records what the user would see and hear, in
// order: "beep" for a beep and the text of each message box. onMessage, when
// set, runs while the box would be open, to look at the window then.
class RecordingMessages final : public MessageService {
public:
    void message(const QString &text) override
    {
        events << text;
        texts << text;
        if (onMessage)
            onMessage(text);
    }
    void beep() override
    {
        events << QStringLiteral("beep");
        ++beeps;
    }
    void clear()
    {
        events.clear();
        texts.clear();
        beeps = 0;
    }

    QStringList events;
    QStringList texts;
    int beeps = 0;
    std::function<void(const QString &)> onMessage;
};

} // namespace dedurovaz
