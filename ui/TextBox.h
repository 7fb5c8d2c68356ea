#pragma once

#include <QPlainTextEdit>

namespace zelm {

/**
 * A multi-line text box whose text() is exactly what was last set or typed. The editor itself
 * turns CR LF, CR and LF alike into paragraph breaks; the box keeps the text it was given until
 * the user edits it, and reads edits back with CR LF, the program's line break.
 */
class TextBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TextBox(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

private:
    QString m_text;
    bool m_settingText = false;
};

} // namespace zelm
