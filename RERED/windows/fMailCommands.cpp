// The main toolbar's keys and the menu commands.

#include "fMail.h"

void fMail::TrovToolBarMain_ButtonClick(cButton* Button, short Index) {}

void fMail::TrovToolBarMain_HeightChanged(float NewHeight) {}

void fMail::TrovToolBarMain_Resize() {}
