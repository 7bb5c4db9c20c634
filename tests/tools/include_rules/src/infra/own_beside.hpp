// beside own.hpp
