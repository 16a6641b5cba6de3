#pragma once
// The titles and units of the command's dialog items, in code page 932 (Shift-JIS) bytes.
// They are part of the interface: a host that answers the dialog knows the items by them.

// "横分割", horizontal divisions
inline constexpr char divisions_across[] = "\x89\xa1\x95\xaa\x8a\x84";
// "縦分割", vertical divisions
inline constexpr char divisions_down[] = "\x8f\x63\x95\xaa\x8a\x84";
// "上半球のみ", upper hemisphere only
inline constexpr char upper_hemisphere_only[] = "\x8f\xe3\x94\xbc\x8b\x85\x82\xcc\x82\xdd";
// "光源移動", the light moves
inline constexpr char light_moves[] = "\x8c\xf5\x8c\xb9\x88\xda\x93\xae";
// "立体視", stereoscopic view: the group and its on/off item
inline constexpr char stereoscopic[] = "\x97\xa7\x91\xcc\x8e\x8b";
// "手法/平行法/交差法", method: parallel or cross viewing
inline constexpr char method_choices[] = "\x8e\xe8\x96\x40/\x95\xbd\x8d\x73\x96\x40/\x8c\xf0\x8d\xb7\x96\x40";
// "視差", parallax
inline constexpr char parallax_label[] = "\x8e\x8b\x8d\xb7";
// "フレーム", frames
inline constexpr char frames_unit[] = "\x83\x74\x83\x8c\x81\x5b\x83\x80";
// "度", degrees
inline constexpr char degrees_unit[] = "\x93\x78";
