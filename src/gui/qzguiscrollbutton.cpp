#include "gui/qzguiscrollbutton.h"
