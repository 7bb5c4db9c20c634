// a window
