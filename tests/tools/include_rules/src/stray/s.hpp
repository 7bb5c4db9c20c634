// no layer
