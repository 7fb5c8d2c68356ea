#pragma once

#include <QComboBox>

namespace zelm {

/**
 * The template drop-down. The mouse wheel over the closed box would load the next template
 * and throw the edits in the boxes away, so it does nothing; the open list and the keyboard on
 * the focused box choose as usual.
 */
class ChoiceBox final : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace zelm
