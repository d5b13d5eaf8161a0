#pragma once

class qzpaint;

// The shell's painter, through which every menu screen and the load screen draw; set when the user interface
// starts, null before and after. Render thread.
extern qzpaint* menu_painter;
