#pragma once

#include "ModulePage.h"

// KESTA26 Morse identification keyer.
class Kesta26Page : public ModulePage
{
    Q_OBJECT
public:
    explicit Kesta26Page(QWidget *parent = nullptr);

    SerialLink *link() const override { return m_link; }

private:
    SerialLink *m_link = nullptr;
};
