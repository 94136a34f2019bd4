#pragma once

#include "ModulePage.h"

// KESTA15 programmable 8-channel sequencer.
class Kesta15Page : public ModulePage
{
    Q_OBJECT
public:
    explicit Kesta15Page(QWidget *parent = nullptr);

    SerialLink *link() const override { return m_link; }

private:
    SerialLink *m_link = nullptr;
};
