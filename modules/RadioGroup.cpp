/*
 * Builds a framed column of radio buttons, using each item's place in the list as its button id,
 * so the button group itself holds the choice.
 */
#include "RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr int Margin = 8;
constexpr int Spacing = 0;
} // namespace

RadioGroup::RadioGroup(const QString &objectName, const QString &title, const QStringList &items,
                       QWidget *parent)
    : QGroupBox(title, parent), m_buttons(new QButtonGroup(this))
{
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Margin, title.isEmpty() ? 2 : Margin, Margin, 2);
    layout->setSpacing(Spacing);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        m_buttons->addButton(button, i);
        layout->addWidget(button);
    }
    // Chosen before the connection below, so building the group emits no itemIndexChanged.
    setItemIndex(0);
    connect(m_buttons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // Going from item 0 to item 2 toggles both buttons; only the one turned on is reported,
        // with 2.
        if (checked)
            emit itemIndexChanged(id);
    });
}

int RadioGroup::itemIndex() const
{
    return m_buttons->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    // An index without a button leaves the choice as it was.
    if (QAbstractButton *button = m_buttons->button(index))
        button->setChecked(true);
}
