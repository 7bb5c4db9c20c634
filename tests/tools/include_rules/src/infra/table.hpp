// a header of layer 1
