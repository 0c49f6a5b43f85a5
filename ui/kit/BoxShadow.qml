import Orvex 1.0

// A soft shadow or glow around a rounded box (the toolkit's box shadow): colour, blur, spread and
// offset. Place it under the box it belongs to with the box's size, e.g.
// BoxShadow { anchors.centerIn: box; width: box.width; height: box.height; radius: box.radius }
SoftShadow {}
