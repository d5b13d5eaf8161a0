<[file][][]
    <[plant_list][][]
        <[list_plant][plants][]
            <[plant][element][0]
                <[string8][type][pine]>
                <[vector3_float64][position][-980 -979.92 0]>
                <[float32][height][17.28]>
                <[float32][rotation][0.14]>
            >
            <[plant][element][1]
                <[string8][type][oak]>
                <[vector3_float64][position][-966 -980.99 0]>
                <[float32][height][9.76]>
                <[float32][rotation][0.03]>
            >
            <[plant][element][2]
                <[string8][type][oak]>
                <[vector3_float64][position][-952 -978.97 0]>
                <[float32][height][11.75]>
                <[float32][rotation][4.45]>
            >
            <[plant][element][3]
                <[string8][type][pine]>
                <[vector3_float64][position][-938 -978.33 0]>
                <[float32][height][13.81]>
                <[float32][rotation][0.18]>
            >
            <[plant][element][4]
                <[string8][type][oak]>
                <[vector3_float64][position][-924 -981.38 0]>
                <[float32][height][10.32]>
                <[float32][rotation][1.11]>
            >
            <[plant][element][5]
                <[string8][type][oak]>
                <[vector3_float64][position][-910 -979.88 0]>
                <[float32][height][10.14]>
                <[float32][rotation][0.67]>
            >
            <[plant][element][6]
                <[string8][type][pine]>
                <[vector3_float64][position][-896 -979.55 0]>
                <[float32][height][15.59]>
                <[float32][rotation][1.21]>
            >
            <[plant][element][7]
                <[string8][type][oak]>
                <[vector3_float64][position][-882 -981.27 0]>
                <[float32][height][11.98]>
                <[float32][rotation][1.48]>
            >
            <[plant][element][8]
                <[string8][type][oak]>
                <[vector3_float64][position][-868 -979.61 0]>
                <[float32][height][9.51]>
                <[float32][rotation][4.35]>
            >
            <[plant][element][9]
                <[string8][type][pine]>
                <[vector3_float64][position][-854 -980.11 0]>
                <[float32][height][16.27]>
                <[float32][rotation][5.85]>
            >
            <[plant][element][10]
                <[string8][type][oak]>
                <[vector3_float64][position][-840 -981.5 0]>
                <[float32][height][11.62]>
                <[float32][rotation][2.47]>
            >
            <[plant][element][11]
                <[string8][type][oak]>
                <[vector3_float64][position][-826 -978.63 0]>
                <[float32][height][9.07]>
                <[float32][rotation][2.32]>
            >
            <[plant][element][12]
                <[string8][type][pine]>
                <[vector3_float64][position][-812 -980.97 0]>
                <[float32][height][14.55]>
                <[float32][rotation][3.11]>
            >
            <[plant][element][13]
                <[string8][type][oak]>
                <[vector3_float64][position][-798 -979.93 0]>
                <[float32][height][10.09]>
                <[float32][rotation][2.49]>
            >
            <[plant][element][14]
                <[string8][type][oak]>
                <[vector3_float64][position][-784 -981.8 0]>
                <[float32][height][11.17]>
                <[float32][rotation][5.28]>
            >
            <[plant][element][15]
                <[string8][type][pine]>
                <[vector3_float64][position][-770 -981.21 0]>
                <[float32][height][16.01]>
                <[float32][rotation][2.93]>
            >
            <[plant][element][16]
                <[string8][type][oak]>
                <[vector3_float64][position][-756 -981.09 0]>
                <[float32][height][9.57]>
                <[float32][rotation][1.33]>
            >
            <[plant][element][17]
                <[string8][type][oak]>
                <[vector3_float64][position][-742 -979.47 0]>
                <[float32][height][9.7]>
                <[float32][rotation][1.28]>
            >
            <[plant][element][18]
                <[string8][type][pine]>
                <[vector3_float64][position][-728 -980.29 0]>
                <[float32][height][15.1]>
                <[float32][rotation][1.56]>
            >
            <[plant][element][19]
                <[string8][type][oak]>
                <[vector3_float64][position][-714 -980.44 0]>
                <[float32][height][11.24]>
                <[float32][rotation][2.13]>
            >
            <[plant][element][20]
                <[string8][type][oak]>
                <[vector3_float64][position][-700 -978.63 0]>
                <[float32][height][9.28]>
                <[float32][rotation][2.39]>
            >
            <[plant][element][21]
                <[string8][type][pine]>
                <[vector3_float64][position][-686 -981.08 0]>
                <[float32][height][17.82]>
                <[float32][rotation][6.03]>
            >
            <[plant][element][22]
                <[string8][type][oak]>
                <[vector3_float64][position][-672 -981.93 0]>
                <[float32][height][11.02]>
                <[float32][rotation][1.12]>
            >
            <[plant][element][23]
                <[string8][type][oak]>
                <[vector3_float64][position][-658 -978.48 0]>
                <[float32][height][9.26]>
                <[float32][rotation][4.16]>
            >
            <[plant][element][24]
                <[string8][type][pine]>
                <[vector3_float64][position][-644 -980.49 0]>
                <[float32][height][15.77]>
                <[float32][rotation][1.08]>
            >
            <[plant][element][25]
                <[string8][type][oak]>
                <[vector3_float64][position][-630 -980.03 0]>
                <[float32][height][10.05]>
                <[float32][rotation][0.57]>
            >
            <[plant][element][26]
                <[string8][type][oak]>
                <[vector3_float64][position][-616 -979.54 0]>
                <[float32][height][11.79]>
                <[float32][rotation][4.02]>
            >
            <[plant][element][27]
                <[string8][type][pine]>
                <[vector3_float64][position][-602 -978.27 0]>
                <[float32][height][16.23]>
                <[float32][rotation][5.54]>
            >
            <[plant][element][28]
                <[string8][type][oak]>
                <[vector3_float64][position][-588 -978.02 0]>
                <[float32][height][10.47]>
                <[float32][rotation][3.7]>
            >
            <[plant][element][29]
                <[string8][type][oak]>
                <[vector3_float64][position][-574 -981.55 0]>
                <[float32][height][12.61]>
                <[float32][rotation][5.78]>
            >
            <[plant][element][30]
                <[string8][type][pine]>
                <[vector3_float64][position][-560 -981.96 0]>
                <[float32][height][15.42]>
                <[float32][rotation][1.41]>
            >
            <[plant][element][31]
                <[string8][type][oak]>
                <[vector3_float64][position][-546 -981.08 0]>
                <[float32][height][10.65]>
                <[float32][rotation][2.66]>
            >
            <[plant][element][32]
                <[string8][type][oak]>
                <[vector3_float64][position][-532 -981.13 0]>
                <[float32][height][9.79]>
                <[float32][rotation][1.74]>
            >
            <[plant][element][33]
                <[string8][type][pine]>
                <[vector3_float64][position][-518 -979.35 0]>
                <[float32][height][17.62]>
                <[float32][rotation][3.27]>
            >
            <[plant][element][34]
                <[string8][type][oak]>
                <[vector3_float64][position][-504 -980.35 0]>
                <[float32][height][9.37]>
                <[float32][rotation][3.23]>
            >
            <[plant][element][35]
                <[string8][type][oak]>
                <[vector3_float64][position][-490 -978.29 0]>
                <[float32][height][12.78]>
                <[float32][rotation][6.03]>
            >
            <[plant][element][36]
                <[string8][type][pine]>
                <[vector3_float64][position][-476 -980.18 0]>
                <[float32][height][16.4]>
                <[float32][rotation][2.42]>
            >
            <[plant][element][37]
                <[string8][type][oak]>
                <[vector3_float64][position][-462 -981.68 0]>
                <[float32][height][11.55]>
                <[float32][rotation][1.22]>
            >
            <[plant][element][38]
                <[string8][type][oak]>
                <[vector3_float64][position][-448 -979.55 0]>
                <[float32][height][9.24]>
                <[float32][rotation][5.54]>
            >
            <[plant][element][39]
                <[string8][type][pine]>
                <[vector3_float64][position][-434 -978.67 0]>
                <[float32][height][16.7]>
                <[float32][rotation][4.37]>
            >
            <[plant][element][40]
                <[string8][type][oak]>
                <[vector3_float64][position][-420 -980.28 0]>
                <[float32][height][9.92]>
                <[float32][rotation][0.95]>
            >
            <[plant][element][41]
                <[string8][type][oak]>
                <[vector3_float64][position][-406 -981.87 0]>
                <[float32][height][10.36]>
                <[float32][rotation][4.31]>
            >
            <[plant][element][42]
                <[string8][type][pine]>
                <[vector3_float64][position][-392 -981.15 0]>
                <[float32][height][16.81]>
                <[float32][rotation][5.65]>
            >
            <[plant][element][43]
                <[string8][type][oak]>
                <[vector3_float64][position][-378 -980.04 0]>
                <[float32][height][10.77]>
                <[float32][rotation][5.78]>
            >
            <[plant][element][44]
                <[string8][type][oak]>
                <[vector3_float64][position][-364 -980.08 0]>
                <[float32][height][9.98]>
                <[float32][rotation][0.79]>
            >
            <[plant][element][45]
                <[string8][type][pine]>
                <[vector3_float64][position][-350 -981.6 0]>
                <[float32][height][15.19]>
                <[float32][rotation][3.2]>
            >
            <[plant][element][46]
                <[string8][type][oak]>
                <[vector3_float64][position][-336 -979.3 0]>
                <[float32][height][11.43]>
                <[float32][rotation][6.13]>
            >
            <[plant][element][47]
                <[string8][type][oak]>
                <[vector3_float64][position][-322 -980.63 0]>
                <[float32][height][9.87]>
                <[float32][rotation][1.92]>
            >
            <[plant][element][48]
                <[string8][type][pine]>
                <[vector3_float64][position][-308 -981.59 0]>
                <[float32][height][15.94]>
                <[float32][rotation][1.28]>
            >
            <[plant][element][49]
                <[string8][type][oak]>
                <[vector3_float64][position][-294 -981.87 0]>
                <[float32][height][9.31]>
                <[float32][rotation][6.06]>
            >
            <[plant][element][50]
                <[string8][type][oak]>
                <[vector3_float64][position][-280 -981.85 0]>
                <[float32][height][12.5]>
                <[float32][rotation][6.09]>
            >
            <[plant][element][51]
                <[string8][type][pine]>
                <[vector3_float64][position][-266 -980.85 0]>
                <[float32][height][17.93]>
                <[float32][rotation][4.31]>
            >
            <[plant][element][52]
                <[string8][type][oak]>
                <[vector3_float64][position][-252 -981 0]>
                <[float32][height][10.66]>
                <[float32][rotation][5.7]>
            >
            <[plant][element][53]
                <[string8][type][oak]>
                <[vector3_float64][position][-238 -979.61 0]>
                <[float32][height][11.11]>
                <[float32][rotation][4.61]>
            >
            <[plant][element][54]
                <[string8][type][pine]>
                <[vector3_float64][position][-224 -979.8 0]>
                <[float32][height][15.2]>
                <[float32][rotation][5.33]>
            >
            <[plant][element][55]
                <[string8][type][oak]>
                <[vector3_float64][position][-210 -980.92 0]>
                <[float32][height][10.71]>
                <[float32][rotation][1.9]>
            >
            <[plant][element][56]
                <[string8][type][oak]>
                <[vector3_float64][position][-196 -981.34 0]>
                <[float32][height][11.96]>
                <[float32][rotation][3.49]>
            >
            <[plant][element][57]
                <[string8][type][pine]>
                <[vector3_float64][position][-182 -979.28 0]>
                <[float32][height][17.45]>
                <[float32][rotation][0.96]>
            >
            <[plant][element][58]
                <[string8][type][oak]>
                <[vector3_float64][position][-168 -979.76 0]>
                <[float32][height][12.56]>
                <[float32][rotation][4.31]>
            >
            <[plant][element][59]
                <[string8][type][oak]>
                <[vector3_float64][position][-154 -979.06 0]>
                <[float32][height][12.61]>
                <[float32][rotation][4.72]>
            >
            <[plant][element][60]
                <[string8][type][pine]>
                <[vector3_float64][position][-140 -978.62 0]>
                <[float32][height][14.64]>
                <[float32][rotation][1.75]>
            >
            <[plant][element][61]
                <[string8][type][oak]>
                <[vector3_float64][position][-126 -979.26 0]>
                <[float32][height][12.69]>
                <[float32][rotation][3.2]>
            >
            <[plant][element][62]
                <[string8][type][oak]>
                <[vector3_float64][position][-112 -980.38 0]>
                <[float32][height][11.9]>
                <[float32][rotation][3.34]>
            >
            <[plant][element][63]
                <[string8][type][pine]>
                <[vector3_float64][position][-98 -981.62 0]>
                <[float32][height][16.83]>
                <[float32][rotation][0.69]>
            >
            <[plant][element][64]
                <[string8][type][oak]>
                <[vector3_float64][position][-84 -980.46 0]>
                <[float32][height][12.09]>
                <[float32][rotation][0.17]>
            >
            <[plant][element][65]
                <[string8][type][oak]>
                <[vector3_float64][position][-70 -980.17 0]>
                <[float32][height][9.2]>
                <[float32][rotation][0.05]>
            >
            <[plant][element][66]
                <[string8][type][pine]>
                <[vector3_float64][position][-56 -981.26 0]>
                <[float32][height][16.28]>
                <[float32][rotation][6.16]>
            >
            <[plant][element][67]
                <[string8][type][oak]>
                <[vector3_float64][position][-42 -979.93 0]>
                <[float32][height][11.71]>
                <[float32][rotation][6.23]>
            >
            <[plant][element][68]
                <[string8][type][oak]>
                <[vector3_float64][position][-28 -978.87 0]>
                <[float32][height][12.57]>
                <[float32][rotation][0.03]>
            >
            <[plant][element][69]
                <[string8][type][pine]>
                <[vector3_float64][position][-14 -981.29 0]>
                <[float32][height][16.99]>
                <[float32][rotation][1.31]>
            >
            <[plant][element][70]
                <[string8][type][oak]>
                <[vector3_float64][position][0 -979.67 0]>
                <[float32][height][9.96]>
                <[float32][rotation][2.86]>
            >
            <[plant][element][71]
                <[string8][type][oak]>
                <[vector3_float64][position][14 -979.24 0]>
                <[float32][height][12.59]>
                <[float32][rotation][3.1]>
            >
            <[plant][element][72]
                <[string8][type][pine]>
                <[vector3_float64][position][28 -978.16 0]>
                <[float32][height][16.86]>
                <[float32][rotation][1.22]>
            >
            <[plant][element][73]
                <[string8][type][oak]>
                <[vector3_float64][position][42 -981.98 0]>
                <[float32][height][10.11]>
                <[float32][rotation][0.69]>
            >
            <[plant][element][74]
                <[string8][type][oak]>
                <[vector3_float64][position][56 -981.21 0]>
                <[float32][height][10.23]>
                <[float32][rotation][3.26]>
            >
            <[plant][element][75]
                <[string8][type][pine]>
                <[vector3_float64][position][70 -980.38 0]>
                <[float32][height][16.45]>
                <[float32][rotation][1.81]>
            >
            <[plant][element][76]
                <[string8][type][oak]>
                <[vector3_float64][position][84 -981.54 0]>
                <[float32][height][9.33]>
                <[float32][rotation][5.68]>
            >
            <[plant][element][77]
                <[string8][type][oak]>
                <[vector3_float64][position][98 -980.26 0]>
                <[float32][height][10.75]>
                <[float32][rotation][1.19]>
            >
            <[plant][element][78]
                <[string8][type][pine]>
                <[vector3_float64][position][112 -981.93 0]>
                <[float32][height][17.71]>
                <[float32][rotation][4.72]>
            >
            <[plant][element][79]
                <[string8][type][oak]>
                <[vector3_float64][position][126 -981.81 0]>
                <[float32][height][10.11]>
                <[float32][rotation][2.13]>
            >
            <[plant][element][80]
                <[string8][type][oak]>
                <[vector3_float64][position][140 -979.51 0]>
                <[float32][height][11.12]>
                <[float32][rotation][3.15]>
            >
            <[plant][element][81]
                <[string8][type][pine]>
                <[vector3_float64][position][154 -979.58 0]>
                <[float32][height][14.02]>
                <[float32][rotation][0.17]>
            >
            <[plant][element][82]
                <[string8][type][oak]>
                <[vector3_float64][position][168 -978.1 0]>
                <[float32][height][12.96]>
                <[float32][rotation][0.07]>
            >
            <[plant][element][83]
                <[string8][type][oak]>
                <[vector3_float64][position][182 -980.41 0]>
                <[float32][height][9.09]>
                <[float32][rotation][6.04]>
            >
            <[plant][element][84]
                <[string8][type][pine]>
                <[vector3_float64][position][196 -981.62 0]>
                <[float32][height][15.72]>
                <[float32][rotation][4.71]>
            >
            <[plant][element][85]
                <[string8][type][oak]>
                <[vector3_float64][position][210 -981.89 0]>
                <[float32][height][11.95]>
                <[float32][rotation][2.39]>
            >
            <[plant][element][86]
                <[string8][type][oak]>
                <[vector3_float64][position][224 -979.01 0]>
                <[float32][height][10.3]>
                <[float32][rotation][0.58]>
            >
            <[plant][element][87]
                <[string8][type][pine]>
                <[vector3_float64][position][238 -980.73 0]>
                <[float32][height][16.67]>
                <[float32][rotation][1.54]>
            >
            <[plant][element][88]
                <[string8][type][oak]>
                <[vector3_float64][position][252 -980.59 0]>
                <[float32][height][11.23]>
                <[float32][rotation][2.78]>
            >
            <[plant][element][89]
                <[string8][type][oak]>
                <[vector3_float64][position][266 -979.97 0]>
                <[float32][height][10.66]>
                <[float32][rotation][5.03]>
            >
            <[plant][element][90]
                <[string8][type][pine]>
                <[vector3_float64][position][280 -980.99 0]>
                <[float32][height][14.88]>
                <[float32][rotation][0.65]>
            >
            <[plant][element][91]
                <[string8][type][oak]>
                <[vector3_float64][position][294 -981.27 0]>
                <[float32][height][10.26]>
                <[float32][rotation][0.16]>
            >
            <[plant][element][92]
                <[string8][type][oak]>
                <[vector3_float64][position][308 -980.42 0]>
                <[float32][height][11.05]>
                <[float32][rotation][1.41]>
            >
            <[plant][element][93]
                <[string8][type][pine]>
                <[vector3_float64][position][322 -981.23 0]>
                <[float32][height][14.39]>
                <[float32][rotation][1.06]>
            >
            <[plant][element][94]
                <[string8][type][oak]>
                <[vector3_float64][position][336 -980.19 0]>
                <[float32][height][11.46]>
                <[float32][rotation][0.67]>
            >
            <[plant][element][95]
                <[string8][type][oak]>
                <[vector3_float64][position][350 -981.25 0]>
                <[float32][height][9.47]>
                <[float32][rotation][5.86]>
            >
            <[plant][element][96]
                <[string8][type][pine]>
                <[vector3_float64][position][364 -979.5 0]>
                <[float32][height][15.04]>
                <[float32][rotation][5.02]>
            >
            <[plant][element][97]
                <[string8][type][oak]>
                <[vector3_float64][position][378 -981.85 0]>
                <[float32][height][9.19]>
                <[float32][rotation][4.65]>
            >
            <[plant][element][98]
                <[string8][type][oak]>
                <[vector3_float64][position][392 -980.15 0]>
                <[float32][height][9.09]>
                <[float32][rotation][5.07]>
            >
            <[plant][element][99]
                <[string8][type][pine]>
                <[vector3_float64][position][406 -978.48 0]>
                <[float32][height][16.57]>
                <[float32][rotation][1.49]>
            >
            <[plant][element][100]
                <[string8][type][oak]>
                <[vector3_float64][position][420 -978.39 0]>
                <[float32][height][9.19]>
                <[float32][rotation][5.89]>
            >
            <[plant][element][101]
                <[string8][type][oak]>
                <[vector3_float64][position][434 -981.53 0]>
                <[float32][height][12.8]>
                <[float32][rotation][3.72]>
            >
            <[plant][element][102]
                <[string8][type][pine]>
                <[vector3_float64][position][448 -981.72 0]>
                <[float32][height][16.82]>
                <[float32][rotation][2.22]>
            >
            <[plant][element][103]
                <[string8][type][oak]>
                <[vector3_float64][position][462 -979.9 0]>
                <[float32][height][9.03]>
                <[float32][rotation][2.85]>
            >
            <[plant][element][104]
                <[string8][type][oak]>
                <[vector3_float64][position][476 -981.09 0]>
                <[float32][height][10.26]>
                <[float32][rotation][5.92]>
            >
            <[plant][element][105]
                <[string8][type][pine]>
                <[vector3_float64][position][490 -979.8 0]>
                <[float32][height][17.75]>
                <[float32][rotation][3.32]>
            >
            <[plant][element][106]
                <[string8][type][oak]>
                <[vector3_float64][position][504 -981.49 0]>
                <[float32][height][11.08]>
                <[float32][rotation][3.27]>
            >
            <[plant][element][107]
                <[string8][type][oak]>
                <[vector3_float64][position][518 -981.43 0]>
                <[float32][height][12.34]>
                <[float32][rotation][6.15]>
            >
            <[plant][element][108]
                <[string8][type][pine]>
                <[vector3_float64][position][532 -981.76 0]>
                <[float32][height][15.9]>
                <[float32][rotation][3.26]>
            >
            <[plant][element][109]
                <[string8][type][oak]>
                <[vector3_float64][position][546 -981.88 0]>
                <[float32][height][9.6]>
                <[float32][rotation][5.43]>
            >
            <[plant][element][110]
                <[string8][type][oak]>
                <[vector3_float64][position][560 -980.09 0]>
                <[float32][height][10.06]>
                <[float32][rotation][5.41]>
            >
            <[plant][element][111]
                <[string8][type][pine]>
                <[vector3_float64][position][574 -980.48 0]>
                <[float32][height][15.43]>
                <[float32][rotation][1.38]>
            >
            <[plant][element][112]
                <[string8][type][oak]>
                <[vector3_float64][position][588 -979.43 0]>
                <[float32][height][9.59]>
                <[float32][rotation][1.25]>
            >
            <[plant][element][113]
                <[string8][type][oak]>
                <[vector3_float64][position][602 -981.37 0]>
                <[float32][height][10.66]>
                <[float32][rotation][4.05]>
            >
            <[plant][element][114]
                <[string8][type][pine]>
                <[vector3_float64][position][616 -980.71 0]>
                <[float32][height][15.23]>
                <[float32][rotation][3.67]>
            >
            <[plant][element][115]
                <[string8][type][oak]>
                <[vector3_float64][position][630 -979.92 0]>
                <[float32][height][12.34]>
                <[float32][rotation][5.92]>
            >
            <[plant][element][116]
                <[string8][type][oak]>
                <[vector3_float64][position][644 -978.87 0]>
                <[float32][height][12.07]>
                <[float32][rotation][4.75]>
            >
            <[plant][element][117]
                <[string8][type][pine]>
                <[vector3_float64][position][658 -981.58 0]>
                <[float32][height][15.68]>
                <[float32][rotation][1.22]>
            >
            <[plant][element][118]
                <[string8][type][oak]>
                <[vector3_float64][position][672 -981.07 0]>
                <[float32][height][12.1]>
                <[float32][rotation][1.43]>
            >
            <[plant][element][119]
                <[string8][type][oak]>
                <[vector3_float64][position][686 -980.91 0]>
                <[float32][height][12.89]>
                <[float32][rotation][5.37]>
            >
            <[plant][element][120]
                <[string8][type][pine]>
                <[vector3_float64][position][700 -978.03 0]>
                <[float32][height][16.36]>
                <[float32][rotation][1.74]>
            >
            <[plant][element][121]
                <[string8][type][oak]>
                <[vector3_float64][position][714 -980.79 0]>
                <[float32][height][10.82]>
                <[float32][rotation][0.58]>
            >
            <[plant][element][122]
                <[string8][type][oak]>
                <[vector3_float64][position][728 -981.24 0]>
                <[float32][height][9.68]>
                <[float32][rotation][2.63]>
            >
            <[plant][element][123]
                <[string8][type][pine]>
                <[vector3_float64][position][742 -981.27 0]>
                <[float32][height][15.63]>
                <[float32][rotation][3.92]>
            >
            <[plant][element][124]
                <[string8][type][oak]>
                <[vector3_float64][position][756 -978.27 0]>
                <[float32][height][11.63]>
                <[float32][rotation][5.08]>
            >
            <[plant][element][125]
                <[string8][type][oak]>
                <[vector3_float64][position][770 -981.29 0]>
                <[float32][height][10.4]>
                <[float32][rotation][5.81]>
            >
            <[plant][element][126]
                <[string8][type][pine]>
                <[vector3_float64][position][784 -980.53 0]>
                <[float32][height][15.7]>
                <[float32][rotation][1.72]>
            >
            <[plant][element][127]
                <[string8][type][oak]>
                <[vector3_float64][position][798 -978.81 0]>
                <[float32][height][9.45]>
                <[float32][rotation][5.27]>
            >
            <[plant][element][128]
                <[string8][type][oak]>
                <[vector3_float64][position][812 -979.81 0]>
                <[float32][height][9.52]>
                <[float32][rotation][4.78]>
            >
            <[plant][element][129]
                <[string8][type][pine]>
                <[vector3_float64][position][826 -981.48 0]>
                <[float32][height][16.29]>
                <[float32][rotation][2.82]>
            >
            <[plant][element][130]
                <[string8][type][oak]>
                <[vector3_float64][position][840 -979.88 0]>
                <[float32][height][10.67]>
                <[float32][rotation][1.35]>
            >
            <[plant][element][131]
                <[string8][type][oak]>
                <[vector3_float64][position][854 -978.33 0]>
                <[float32][height][11.16]>
                <[float32][rotation][3.99]>
            >
            <[plant][element][132]
                <[string8][type][pine]>
                <[vector3_float64][position][868 -980.57 0]>
                <[float32][height][13.93]>
                <[float32][rotation][3.02]>
            >
            <[plant][element][133]
                <[string8][type][oak]>
                <[vector3_float64][position][882 -980.89 0]>
                <[float32][height][10.16]>
                <[float32][rotation][6.22]>
            >
            <[plant][element][134]
                <[string8][type][oak]>
                <[vector3_float64][position][896 -980.93 0]>
                <[float32][height][11.63]>
                <[float32][rotation][1.75]>
            >
            <[plant][element][135]
                <[string8][type][pine]>
                <[vector3_float64][position][910 -979.79 0]>
                <[float32][height][16.74]>
                <[float32][rotation][6.14]>
            >
            <[plant][element][136]
                <[string8][type][oak]>
                <[vector3_float64][position][924 -978.86 0]>
                <[float32][height][9.49]>
                <[float32][rotation][4.17]>
            >
            <[plant][element][137]
                <[string8][type][oak]>
                <[vector3_float64][position][938 -979.33 0]>
                <[float32][height][11.43]>
                <[float32][rotation][1.4]>
            >
            <[plant][element][138]
                <[string8][type][pine]>
                <[vector3_float64][position][952 -980.2 0]>
                <[float32][height][16.5]>
                <[float32][rotation][1.2]>
            >
            <[plant][element][139]
                <[string8][type][oak]>
                <[vector3_float64][position][966 -980.14 0]>
                <[float32][height][11.35]>
                <[float32][rotation][5.21]>
            >
            <[plant][element][140]
                <[string8][type][oak]>
                <[vector3_float64][position][979.93 -980 0]>
                <[float32][height][12.81]>
                <[float32][rotation][3.44]>
            >
            <[plant][element][141]
                <[string8][type][oak]>
                <[vector3_float64][position][981.86 -966 0]>
                <[float32][height][12.84]>
                <[float32][rotation][4.2]>
            >
            <[plant][element][142]
                <[string8][type][pine]>
                <[vector3_float64][position][980.37 -952 0]>
                <[float32][height][13.65]>
                <[float32][rotation][4.8]>
            >
            <[plant][element][143]
                <[string8][type][oak]>
                <[vector3_float64][position][979.45 -938 0]>
                <[float32][height][12.73]>
                <[float32][rotation][4.31]>
            >
            <[plant][element][144]
                <[string8][type][oak]>
                <[vector3_float64][position][978.12 -924 0]>
                <[float32][height][12.25]>
                <[float32][rotation][0.21]>
            >
            <[plant][element][145]
                <[string8][type][pine]>
                <[vector3_float64][position][981.33 -910 0]>
                <[float32][height][17.18]>
                <[float32][rotation][3.27]>
            >
            <[plant][element][146]
                <[string8][type][oak]>
                <[vector3_float64][position][978.24 -896 0]>
                <[float32][height][11.04]>
                <[float32][rotation][2.6]>
            >
            <[plant][element][147]
                <[string8][type][oak]>
                <[vector3_float64][position][978.61 -882 0]>
                <[float32][height][11.96]>
                <[float32][rotation][1.46]>
            >
            <[plant][element][148]
                <[string8][type][pine]>
                <[vector3_float64][position][979.94 -868 0]>
                <[float32][height][14.73]>
                <[float32][rotation][1.02]>
            >
            <[plant][element][149]
                <[string8][type][oak]>
                <[vector3_float64][position][979.97 -854 0]>
                <[float32][height][12.51]>
                <[float32][rotation][4.2]>
            >
            <[plant][element][150]
                <[string8][type][oak]>
                <[vector3_float64][position][979.04 -840 0]>
                <[float32][height][11.94]>
                <[float32][rotation][5.29]>
            >
            <[plant][element][151]
                <[string8][type][pine]>
                <[vector3_float64][position][981.3 -826 0]>
                <[float32][height][13.07]>
                <[float32][rotation][0.46]>
            >
            <[plant][element][152]
                <[string8][type][oak]>
                <[vector3_float64][position][980.57 -812 0]>
                <[float32][height][10.79]>
                <[float32][rotation][4.03]>
            >
            <[plant][element][153]
                <[string8][type][oak]>
                <[vector3_float64][position][978.92 -798 0]>
                <[float32][height][10.54]>
                <[float32][rotation][0.18]>
            >
            <[plant][element][154]
                <[string8][type][pine]>
                <[vector3_float64][position][979.03 -784 0]>
                <[float32][height][14.83]>
                <[float32][rotation][1.1]>
            >
            <[plant][element][155]
                <[string8][type][oak]>
                <[vector3_float64][position][981.4 -770 0]>
                <[float32][height][12.27]>
                <[float32][rotation][5]>
            >
            <[plant][element][156]
                <[string8][type][oak]>
                <[vector3_float64][position][978.02 -756 0]>
                <[float32][height][12.82]>
                <[float32][rotation][1.92]>
            >
            <[plant][element][157]
                <[string8][type][pine]>
                <[vector3_float64][position][981.05 -742 0]>
                <[float32][height][13.17]>
                <[float32][rotation][3.24]>
            >
            <[plant][element][158]
                <[string8][type][oak]>
                <[vector3_float64][position][980.03 -728 0]>
                <[float32][height][11.87]>
                <[float32][rotation][0.78]>
            >
            <[plant][element][159]
                <[string8][type][oak]>
                <[vector3_float64][position][978.71 -714 0]>
                <[float32][height][12.14]>
                <[float32][rotation][5.34]>
            >
            <[plant][element][160]
                <[string8][type][pine]>
                <[vector3_float64][position][981.11 -700 0]>
                <[float32][height][13.84]>
                <[float32][rotation][4.52]>
            >
            <[plant][element][161]
                <[string8][type][oak]>
                <[vector3_float64][position][981.14 -686 0]>
                <[float32][height][12.58]>
                <[float32][rotation][1.97]>
            >
            <[plant][element][162]
                <[string8][type][oak]>
                <[vector3_float64][position][980.24 -672 0]>
                <[float32][height][11.57]>
                <[float32][rotation][5.87]>
            >
            <[plant][element][163]
                <[string8][type][pine]>
                <[vector3_float64][position][978.91 -658 0]>
                <[float32][height][16.96]>
                <[float32][rotation][6]>
            >
            <[plant][element][164]
                <[string8][type][oak]>
                <[vector3_float64][position][979.78 -644 0]>
                <[float32][height][10.17]>
                <[float32][rotation][1.98]>
            >
            <[plant][element][165]
                <[string8][type][oak]>
                <[vector3_float64][position][978.45 -630 0]>
                <[float32][height][9.13]>
                <[float32][rotation][1.56]>
            >
            <[plant][element][166]
                <[string8][type][pine]>
                <[vector3_float64][position][978.03 -616 0]>
                <[float32][height][14.41]>
                <[float32][rotation][1.27]>
            >
            <[plant][element][167]
                <[string8][type][oak]>
                <[vector3_float64][position][979.8 -602 0]>
                <[float32][height][11.76]>
                <[float32][rotation][0.32]>
            >
            <[plant][element][168]
                <[string8][type][oak]>
                <[vector3_float64][position][980.81 -588 0]>
                <[float32][height][9.65]>
                <[float32][rotation][4.77]>
            >
            <[plant][element][169]
                <[string8][type][pine]>
                <[vector3_float64][position][978.72 -574 0]>
                <[float32][height][14.29]>
                <[float32][rotation][2.66]>
            >
            <[plant][element][170]
                <[string8][type][oak]>
                <[vector3_float64][position][981.97 -560 0]>
                <[float32][height][9.94]>
                <[float32][rotation][5.21]>
            >
            <[plant][element][171]
                <[string8][type][oak]>
                <[vector3_float64][position][979.35 -546 0]>
                <[float32][height][10.21]>
                <[float32][rotation][0]>
            >
            <[plant][element][172]
                <[string8][type][pine]>
                <[vector3_float64][position][981.25 -532 0]>
                <[float32][height][17.32]>
                <[float32][rotation][2.89]>
            >
            <[plant][element][173]
                <[string8][type][oak]>
                <[vector3_float64][position][981.62 -518 0]>
                <[float32][height][12.11]>
                <[float32][rotation][2.74]>
            >
            <[plant][element][174]
                <[string8][type][oak]>
                <[vector3_float64][position][978.15 -504 0]>
                <[float32][height][12.64]>
                <[float32][rotation][4.3]>
            >
            <[plant][element][175]
                <[string8][type][pine]>
                <[vector3_float64][position][981.88 -490 0]>
                <[float32][height][13.48]>
                <[float32][rotation][3.46]>
            >
            <[plant][element][176]
                <[string8][type][oak]>
                <[vector3_float64][position][980.69 -476 0]>
                <[float32][height][9.45]>
                <[float32][rotation][2.4]>
            >
            <[plant][element][177]
                <[string8][type][oak]>
                <[vector3_float64][position][978.38 -462 0]>
                <[float32][height][12.44]>
                <[float32][rotation][5.1]>
            >
            <[plant][element][178]
                <[string8][type][pine]>
                <[vector3_float64][position][978.21 -448 0]>
                <[float32][height][13.1]>
                <[float32][rotation][4.67]>
            >
            <[plant][element][179]
                <[string8][type][oak]>
                <[vector3_float64][position][979.99 -434 0]>
                <[float32][height][9.75]>
                <[float32][rotation][1.66]>
            >
            <[plant][element][180]
                <[string8][type][oak]>
                <[vector3_float64][position][978.53 -420 0]>
                <[float32][height][11]>
                <[float32][rotation][3.77]>
            >
            <[plant][element][181]
                <[string8][type][pine]>
                <[vector3_float64][position][981.75 -406 0]>
                <[float32][height][16.68]>
                <[float32][rotation][3.18]>
            >
            <[plant][element][182]
                <[string8][type][oak]>
                <[vector3_float64][position][980.93 -392 0]>
                <[float32][height][10.9]>
                <[float32][rotation][4.96]>
            >
            <[plant][element][183]
                <[string8][type][oak]>
                <[vector3_float64][position][978.52 -378 0]>
                <[float32][height][11.51]>
                <[float32][rotation][2.64]>
            >
            <[plant][element][184]
                <[string8][type][pine]>
                <[vector3_float64][position][979.53 -364 0]>
                <[float32][height][17.77]>
                <[float32][rotation][1.65]>
            >
            <[plant][element][185]
                <[string8][type][oak]>
                <[vector3_float64][position][979.08 -350 0]>
                <[float32][height][10.43]>
                <[float32][rotation][3.58]>
            >
            <[plant][element][186]
                <[string8][type][oak]>
                <[vector3_float64][position][980.95 -336 0]>
                <[float32][height][9.55]>
                <[float32][rotation][5.84]>
            >
            <[plant][element][187]
                <[string8][type][pine]>
                <[vector3_float64][position][980 -322 0]>
                <[float32][height][13.56]>
                <[float32][rotation][0.76]>
            >
            <[plant][element][188]
                <[string8][type][oak]>
                <[vector3_float64][position][979.7 -308 0]>
                <[float32][height][9.17]>
                <[float32][rotation][5.53]>
            >
            <[plant][element][189]
                <[string8][type][oak]>
                <[vector3_float64][position][980.59 -294 0]>
                <[float32][height][11.99]>
                <[float32][rotation][2.37]>
            >
            <[plant][element][190]
                <[string8][type][pine]>
                <[vector3_float64][position][979.48 -280 0]>
                <[float32][height][13.92]>
                <[float32][rotation][3.23]>
            >
            <[plant][element][191]
                <[string8][type][oak]>
                <[vector3_float64][position][980.1 -266 0]>
                <[float32][height][11.25]>
                <[float32][rotation][0.45]>
            >
            <[plant][element][192]
                <[string8][type][oak]>
                <[vector3_float64][position][981.86 -252 0]>
                <[float32][height][12.83]>
                <[float32][rotation][0.76]>
            >
            <[plant][element][193]
                <[string8][type][pine]>
                <[vector3_float64][position][979.54 -238 0]>
                <[float32][height][13.14]>
                <[float32][rotation][6.08]>
            >
            <[plant][element][194]
                <[string8][type][oak]>
                <[vector3_float64][position][980.46 -224 0]>
                <[float32][height][9.3]>
                <[float32][rotation][1.36]>
            >
            <[plant][element][195]
                <[string8][type][oak]>
                <[vector3_float64][position][978.47 -210 0]>
                <[float32][height][9.96]>
                <[float32][rotation][4.99]>
            >
            <[plant][element][196]
                <[string8][type][pine]>
                <[vector3_float64][position][978.95 -196 0]>
                <[float32][height][14.58]>
                <[float32][rotation][3.24]>
            >
            <[plant][element][197]
                <[string8][type][oak]>
                <[vector3_float64][position][978.61 -182 0]>
                <[float32][height][10.63]>
                <[float32][rotation][2.63]>
            >
            <[plant][element][198]
                <[string8][type][oak]>
                <[vector3_float64][position][981.02 -168 0]>
                <[float32][height][10.29]>
                <[float32][rotation][2.26]>
            >
            <[plant][element][199]
                <[string8][type][pine]>
                <[vector3_float64][position][979.38 -154 0]>
                <[float32][height][14.48]>
                <[float32][rotation][1.44]>
            >
            <[plant][element][200]
                <[string8][type][oak]>
                <[vector3_float64][position][980.27 -140 0]>
                <[float32][height][9.45]>
                <[float32][rotation][4.88]>
            >
            <[plant][element][201]
                <[string8][type][oak]>
                <[vector3_float64][position][980.95 -126 0]>
                <[float32][height][11.73]>
                <[float32][rotation][1.99]>
            >
            <[plant][element][202]
                <[string8][type][pine]>
                <[vector3_float64][position][981.92 -112 0]>
                <[float32][height][15.93]>
                <[float32][rotation][4.72]>
            >
            <[plant][element][203]
                <[string8][type][oak]>
                <[vector3_float64][position][981.71 -98 0]>
                <[float32][height][12.9]>
                <[float32][rotation][6.18]>
            >
            <[plant][element][204]
                <[string8][type][oak]>
                <[vector3_float64][position][980.99 -84 0]>
                <[float32][height][10.74]>
                <[float32][rotation][3.87]>
            >
            <[plant][element][205]
                <[string8][type][pine]>
                <[vector3_float64][position][978.34 -70 0]>
                <[float32][height][13.12]>
                <[float32][rotation][4.44]>
            >
            <[plant][element][206]
                <[string8][type][oak]>
                <[vector3_float64][position][980.54 -56 0]>
                <[float32][height][12.26]>
                <[float32][rotation][3.83]>
            >
            <[plant][element][207]
                <[string8][type][oak]>
                <[vector3_float64][position][978.51 -42 0]>
                <[float32][height][12.39]>
                <[float32][rotation][4.42]>
            >
            <[plant][element][208]
                <[string8][type][pine]>
                <[vector3_float64][position][979.89 -28 0]>
                <[float32][height][17.16]>
                <[float32][rotation][1.65]>
            >
            <[plant][element][209]
                <[string8][type][oak]>
                <[vector3_float64][position][980.97 -14 0]>
                <[float32][height][9.57]>
                <[float32][rotation][0.84]>
            >
            <[plant][element][210]
                <[string8][type][oak]>
                <[vector3_float64][position][978.25 0 0]>
                <[float32][height][10.59]>
                <[float32][rotation][2.06]>
            >
            <[plant][element][211]
                <[string8][type][pine]>
                <[vector3_float64][position][979.86 14 0]>
                <[float32][height][16.84]>
                <[float32][rotation][1.87]>
            >
            <[plant][element][212]
                <[string8][type][oak]>
                <[vector3_float64][position][979.72 28 0]>
                <[float32][height][10.59]>
                <[float32][rotation][0.55]>
            >
            <[plant][element][213]
                <[string8][type][oak]>
                <[vector3_float64][position][979.03 42 0]>
                <[float32][height][9.39]>
                <[float32][rotation][3.8]>
            >
            <[plant][element][214]
                <[string8][type][pine]>
                <[vector3_float64][position][978.76 56 0]>
                <[float32][height][16]>
                <[float32][rotation][1.18]>
            >
            <[plant][element][215]
                <[string8][type][oak]>
                <[vector3_float64][position][981.17 70 0]>
                <[float32][height][10.87]>
                <[float32][rotation][6.25]>
            >
            <[plant][element][216]
                <[string8][type][oak]>
                <[vector3_float64][position][981.21 84 0]>
                <[float32][height][12.87]>
                <[float32][rotation][0.02]>
            >
            <[plant][element][217]
                <[string8][type][pine]>
                <[vector3_float64][position][978.98 98 0]>
                <[float32][height][14.39]>
                <[float32][rotation][3.96]>
            >
            <[plant][element][218]
                <[string8][type][oak]>
                <[vector3_float64][position][979.17 112 0]>
                <[float32][height][11.94]>
                <[float32][rotation][1.63]>
            >
            <[plant][element][219]
                <[string8][type][oak]>
                <[vector3_float64][position][980.62 126 0]>
                <[float32][height][12.91]>
                <[float32][rotation][3.14]>
            >
            <[plant][element][220]
                <[string8][type][pine]>
                <[vector3_float64][position][979.08 140 0]>
                <[float32][height][13.09]>
                <[float32][rotation][3.68]>
            >
            <[plant][element][221]
                <[string8][type][oak]>
                <[vector3_float64][position][978.44 154 0]>
                <[float32][height][10.66]>
                <[float32][rotation][4.09]>
            >
            <[plant][element][222]
                <[string8][type][oak]>
                <[vector3_float64][position][980.38 168 0]>
                <[float32][height][12.26]>
                <[float32][rotation][0.43]>
            >
            <[plant][element][223]
                <[string8][type][pine]>
                <[vector3_float64][position][981.99 182 0]>
                <[float32][height][14.31]>
                <[float32][rotation][4.28]>
            >
            <[plant][element][224]
                <[string8][type][oak]>
                <[vector3_float64][position][981.06 196 0]>
                <[float32][height][9.53]>
                <[float32][rotation][0.33]>
            >
            <[plant][element][225]
                <[string8][type][oak]>
                <[vector3_float64][position][980.57 210 0]>
                <[float32][height][11.4]>
                <[float32][rotation][3.16]>
            >
            <[plant][element][226]
                <[string8][type][pine]>
                <[vector3_float64][position][980.58 224 0]>
                <[float32][height][16.38]>
                <[float32][rotation][5.2]>
            >
            <[plant][element][227]
                <[string8][type][oak]>
                <[vector3_float64][position][980.37 238 0]>
                <[float32][height][12.17]>
                <[float32][rotation][3.61]>
            >
            <[plant][element][228]
                <[string8][type][oak]>
                <[vector3_float64][position][980.25 252 0]>
                <[float32][height][9.6]>
                <[float32][rotation][3.45]>
            >
            <[plant][element][229]
                <[string8][type][pine]>
                <[vector3_float64][position][978.03 266 0]>
                <[float32][height][16.31]>
                <[float32][rotation][4.75]>
            >
            <[plant][element][230]
                <[string8][type][oak]>
                <[vector3_float64][position][980.51 280 0]>
                <[float32][height][12.17]>
                <[float32][rotation][1.58]>
            >
            <[plant][element][231]
                <[string8][type][oak]>
                <[vector3_float64][position][981.27 294 0]>
                <[float32][height][12.66]>
                <[float32][rotation][4.09]>
            >
            <[plant][element][232]
                <[string8][type][pine]>
                <[vector3_float64][position][979.92 308 0]>
                <[float32][height][14.71]>
                <[float32][rotation][2.52]>
            >
            <[plant][element][233]
                <[string8][type][oak]>
                <[vector3_float64][position][981.28 322 0]>
                <[float32][height][10.7]>
                <[float32][rotation][0.25]>
            >
            <[plant][element][234]
                <[string8][type][oak]>
                <[vector3_float64][position][978.1 336 0]>
                <[float32][height][10.18]>
                <[float32][rotation][1.82]>
            >
            <[plant][element][235]
                <[string8][type][pine]>
                <[vector3_float64][position][980.43 350 0]>
                <[float32][height][14.2]>
                <[float32][rotation][3.76]>
            >
            <[plant][element][236]
                <[string8][type][oak]>
                <[vector3_float64][position][979 364 0]>
                <[float32][height][9.94]>
                <[float32][rotation][1.67]>
            >
            <[plant][element][237]
                <[string8][type][oak]>
                <[vector3_float64][position][979.3 378 0]>
                <[float32][height][11.53]>
                <[float32][rotation][4.55]>
            >
            <[plant][element][238]
                <[string8][type][pine]>
                <[vector3_float64][position][979.36 392 0]>
                <[float32][height][17.38]>
                <[float32][rotation][1.86]>
            >
            <[plant][element][239]
                <[string8][type][oak]>
                <[vector3_float64][position][980.88 406 0]>
                <[float32][height][10.81]>
                <[float32][rotation][0.74]>
            >
            <[plant][element][240]
                <[string8][type][oak]>
                <[vector3_float64][position][979.4 420 0]>
                <[float32][height][12.83]>
                <[float32][rotation][2.11]>
            >
            <[plant][element][241]
                <[string8][type][pine]>
                <[vector3_float64][position][981.59 434 0]>
                <[float32][height][16.06]>
                <[float32][rotation][3.44]>
            >
            <[plant][element][242]
                <[string8][type][oak]>
                <[vector3_float64][position][980.94 448 0]>
                <[float32][height][11.54]>
                <[float32][rotation][2.77]>
            >
            <[plant][element][243]
                <[string8][type][oak]>
                <[vector3_float64][position][980.63 462 0]>
                <[float32][height][9.86]>
                <[float32][rotation][2.65]>
            >
            <[plant][element][244]
                <[string8][type][pine]>
                <[vector3_float64][position][981.37 476 0]>
                <[float32][height][13.81]>
                <[float32][rotation][0.22]>
            >
            <[plant][element][245]
                <[string8][type][oak]>
                <[vector3_float64][position][979.41 490 0]>
                <[float32][height][12.86]>
                <[float32][rotation][0.47]>
            >
            <[plant][element][246]
                <[string8][type][oak]>
                <[vector3_float64][position][981.27 504 0]>
                <[float32][height][9.14]>
                <[float32][rotation][2.65]>
            >
            <[plant][element][247]
                <[string8][type][pine]>
                <[vector3_float64][position][981.45 518 0]>
                <[float32][height][13.42]>
                <[float32][rotation][2.98]>
            >
            <[plant][element][248]
                <[string8][type][oak]>
                <[vector3_float64][position][978.06 532 0]>
                <[float32][height][12.86]>
                <[float32][rotation][5.48]>
            >
            <[plant][element][249]
                <[string8][type][oak]>
                <[vector3_float64][position][981.17 546 0]>
                <[float32][height][12.31]>
                <[float32][rotation][0.46]>
            >
            <[plant][element][250]
                <[string8][type][pine]>
                <[vector3_float64][position][981.95 560 0]>
                <[float32][height][15.44]>
                <[float32][rotation][4.7]>
            >
            <[plant][element][251]
                <[string8][type][oak]>
                <[vector3_float64][position][978.14 574 0]>
                <[float32][height][11.47]>
                <[float32][rotation][1.06]>
            >
            <[plant][element][252]
                <[string8][type][oak]>
                <[vector3_float64][position][981.56 588 0]>
                <[float32][height][10.73]>
                <[float32][rotation][2.33]>
            >
            <[plant][element][253]
                <[string8][type][pine]>
                <[vector3_float64][position][978.02 602 0]>
                <[float32][height][15.41]>
                <[float32][rotation][1.12]>
            >
            <[plant][element][254]
                <[string8][type][oak]>
                <[vector3_float64][position][981.86 616 0]>
                <[float32][height][10.22]>
                <[float32][rotation][1.09]>
            >
            <[plant][element][255]
                <[string8][type][oak]>
                <[vector3_float64][position][980.79 630 0]>
                <[float32][height][9.37]>
                <[float32][rotation][5.91]>
            >
            <[plant][element][256]
                <[string8][type][pine]>
                <[vector3_float64][position][981.42 644 0]>
                <[float32][height][15.68]>
                <[float32][rotation][1.55]>
            >
            <[plant][element][257]
                <[string8][type][oak]>
                <[vector3_float64][position][980.37 658 0]>
                <[float32][height][10.66]>
                <[float32][rotation][2.87]>
            >
            <[plant][element][258]
                <[string8][type][oak]>
                <[vector3_float64][position][980 672 0]>
                <[float32][height][12.91]>
                <[float32][rotation][0.29]>
            >
            <[plant][element][259]
                <[string8][type][pine]>
                <[vector3_float64][position][979.46 686 0]>
                <[float32][height][15.55]>
                <[float32][rotation][3.47]>
            >
            <[plant][element][260]
                <[string8][type][oak]>
                <[vector3_float64][position][978.09 700 0]>
                <[float32][height][11.58]>
                <[float32][rotation][1.69]>
            >
            <[plant][element][261]
                <[string8][type][oak]>
                <[vector3_float64][position][979.47 714 0]>
                <[float32][height][9.22]>
                <[float32][rotation][4.49]>
            >
            <[plant][element][262]
                <[string8][type][pine]>
                <[vector3_float64][position][979.49 728 0]>
                <[float32][height][13.19]>
                <[float32][rotation][4.06]>
            >
            <[plant][element][263]
                <[string8][type][oak]>
                <[vector3_float64][position][981.59 742 0]>
                <[float32][height][12.17]>
                <[float32][rotation][0.2]>
            >
            <[plant][element][264]
                <[string8][type][oak]>
                <[vector3_float64][position][978.22 756 0]>
                <[float32][height][12.72]>
                <[float32][rotation][2.88]>
            >
            <[plant][element][265]
                <[string8][type][pine]>
                <[vector3_float64][position][980.94 770 0]>
                <[float32][height][16.99]>
                <[float32][rotation][4.31]>
            >
            <[plant][element][266]
                <[string8][type][oak]>
                <[vector3_float64][position][978.54 784 0]>
                <[float32][height][12.9]>
                <[float32][rotation][4.96]>
            >
            <[plant][element][267]
                <[string8][type][oak]>
                <[vector3_float64][position][981.8 798 0]>
                <[float32][height][10.49]>
                <[float32][rotation][6.24]>
            >
            <[plant][element][268]
                <[string8][type][pine]>
                <[vector3_float64][position][980.18 812 0]>
                <[float32][height][14.47]>
                <[float32][rotation][3.45]>
            >
            <[plant][element][269]
                <[string8][type][oak]>
                <[vector3_float64][position][978.08 826 0]>
                <[float32][height][9.23]>
                <[float32][rotation][2.71]>
            >
            <[plant][element][270]
                <[string8][type][oak]>
                <[vector3_float64][position][979.03 840 0]>
                <[float32][height][12.83]>
                <[float32][rotation][1.66]>
            >
            <[plant][element][271]
                <[string8][type][pine]>
                <[vector3_float64][position][980.31 854 0]>
                <[float32][height][15.81]>
                <[float32][rotation][5.26]>
            >
            <[plant][element][272]
                <[string8][type][oak]>
                <[vector3_float64][position][978.93 868 0]>
                <[float32][height][11.72]>
                <[float32][rotation][5.64]>
            >
            <[plant][element][273]
                <[string8][type][oak]>
                <[vector3_float64][position][978.06 882 0]>
                <[float32][height][10.8]>
                <[float32][rotation][3.59]>
            >
            <[plant][element][274]
                <[string8][type][pine]>
                <[vector3_float64][position][980.44 896 0]>
                <[float32][height][14.56]>
                <[float32][rotation][5.47]>
            >
            <[plant][element][275]
                <[string8][type][oak]>
                <[vector3_float64][position][979.58 910 0]>
                <[float32][height][10.62]>
                <[float32][rotation][3.47]>
            >
            <[plant][element][276]
                <[string8][type][oak]>
                <[vector3_float64][position][980.4 924 0]>
                <[float32][height][12.48]>
                <[float32][rotation][1.55]>
            >
            <[plant][element][277]
                <[string8][type][pine]>
                <[vector3_float64][position][978.8 938 0]>
                <[float32][height][14.8]>
                <[float32][rotation][1.38]>
            >
            <[plant][element][278]
                <[string8][type][oak]>
                <[vector3_float64][position][979.75 952 0]>
                <[float32][height][9.15]>
                <[float32][rotation][0.88]>
            >
            <[plant][element][279]
                <[string8][type][oak]>
                <[vector3_float64][position][981.42 966 0]>
                <[float32][height][12.65]>
                <[float32][rotation][0.71]>
            >
            <[plant][element][280]
                <[string8][type][oak]>
                <[vector3_float64][position][980 980.57 0]>
                <[float32][height][9.49]>
                <[float32][rotation][0.11]>
            >
            <[plant][element][281]
                <[string8][type][pine]>
                <[vector3_float64][position][966 979.56 0]>
                <[float32][height][15.23]>
                <[float32][rotation][4.49]>
            >
            <[plant][element][282]
                <[string8][type][oak]>
                <[vector3_float64][position][952 979.07 0]>
                <[float32][height][12.21]>
                <[float32][rotation][0.03]>
            >
            <[plant][element][283]
                <[string8][type][oak]>
                <[vector3_float64][position][938 980.26 0]>
                <[float32][height][12.51]>
                <[float32][rotation][4.32]>
            >
            <[plant][element][284]
                <[string8][type][pine]>
                <[vector3_float64][position][924 981.57 0]>
                <[float32][height][14.42]>
                <[float32][rotation][0.43]>
            >
            <[plant][element][285]
                <[string8][type][oak]>
                <[vector3_float64][position][910 981.09 0]>
                <[float32][height][12.65]>
                <[float32][rotation][3.19]>
            >
            <[plant][element][286]
                <[string8][type][oak]>
                <[vector3_float64][position][896 979.58 0]>
                <[float32][height][9.72]>
                <[float32][rotation][6.18]>
            >
            <[plant][element][287]
                <[string8][type][pine]>
                <[vector3_float64][position][882 980.77 0]>
                <[float32][height][16.24]>
                <[float32][rotation][1.16]>
            >
            <[plant][element][288]
                <[string8][type][oak]>
                <[vector3_float64][position][868 981.7 0]>
                <[float32][height][9.84]>
                <[float32][rotation][0.44]>
            >
            <[plant][element][289]
                <[string8][type][oak]>
                <[vector3_float64][position][854 980.41 0]>
                <[float32][height][11.19]>
                <[float32][rotation][5.17]>
            >
            <[plant][element][290]
                <[string8][type][pine]>
                <[vector3_float64][position][840 981.64 0]>
                <[float32][height][13.48]>
                <[float32][rotation][4.21]>
            >
            <[plant][element][291]
                <[string8][type][oak]>
                <[vector3_float64][position][826 981.4 0]>
                <[float32][height][11.32]>
                <[float32][rotation][5.07]>
            >
            <[plant][element][292]
                <[string8][type][oak]>
                <[vector3_float64][position][812 981.93 0]>
                <[float32][height][11.41]>
                <[float32][rotation][5.81]>
            >
            <[plant][element][293]
                <[string8][type][pine]>
                <[vector3_float64][position][798 982 0]>
                <[float32][height][17.33]>
                <[float32][rotation][6.01]>
            >
            <[plant][element][294]
                <[string8][type][oak]>
                <[vector3_float64][position][784 979.55 0]>
                <[float32][height][11.9]>
                <[float32][rotation][3.61]>
            >
            <[plant][element][295]
                <[string8][type][oak]>
                <[vector3_float64][position][770 978.29 0]>
                <[float32][height][9.25]>
                <[float32][rotation][4.19]>
            >
            <[plant][element][296]
                <[string8][type][pine]>
                <[vector3_float64][position][756 979.7 0]>
                <[float32][height][16.29]>
                <[float32][rotation][5.76]>
            >
            <[plant][element][297]
                <[string8][type][oak]>
                <[vector3_float64][position][742 980.47 0]>
                <[float32][height][12.49]>
                <[float32][rotation][1.89]>
            >
            <[plant][element][298]
                <[string8][type][oak]>
                <[vector3_float64][position][728 980.81 0]>
                <[float32][height][10.31]>
                <[float32][rotation][3.86]>
            >
            <[plant][element][299]
                <[string8][type][pine]>
                <[vector3_float64][position][714 980.93 0]>
                <[float32][height][14.45]>
                <[float32][rotation][4.03]>
            >
            <[plant][element][300]
                <[string8][type][oak]>
                <[vector3_float64][position][700 978.51 0]>
                <[float32][height][9.34]>
                <[float32][rotation][3.14]>
            >
            <[plant][element][301]
                <[string8][type][oak]>
                <[vector3_float64][position][686 978.57 0]>
                <[float32][height][10.07]>
                <[float32][rotation][3]>
            >
            <[plant][element][302]
                <[string8][type][pine]>
                <[vector3_float64][position][672 980.5 0]>
                <[float32][height][16.74]>
                <[float32][rotation][5.03]>
            >
            <[plant][element][303]
                <[string8][type][oak]>
                <[vector3_float64][position][658 979.96 0]>
                <[float32][height][9.87]>
                <[float32][rotation][6.21]>
            >
            <[plant][element][304]
                <[string8][type][oak]>
                <[vector3_float64][position][644 978.29 0]>
                <[float32][height][10.58]>
                <[float32][rotation][5.6]>
            >
            <[plant][element][305]
                <[string8][type][pine]>
                <[vector3_float64][position][630 981.49 0]>
                <[float32][height][13.58]>
                <[float32][rotation][1.1]>
            >
            <[plant][element][306]
                <[string8][type][oak]>
                <[vector3_float64][position][616 978.47 0]>
                <[float32][height][11.31]>
                <[float32][rotation][5.79]>
            >
            <[plant][element][307]
                <[string8][type][oak]>
                <[vector3_float64][position][602 980.75 0]>
                <[float32][height][10.39]>
                <[float32][rotation][2.75]>
            >
            <[plant][element][308]
                <[string8][type][pine]>
                <[vector3_float64][position][588 980.8 0]>
                <[float32][height][15.74]>
                <[float32][rotation][5.72]>
            >
            <[plant][element][309]
                <[string8][type][oak]>
                <[vector3_float64][position][574 981.43 0]>
                <[float32][height][10.26]>
                <[float32][rotation][3.48]>
            >
            <[plant][element][310]
                <[string8][type][oak]>
                <[vector3_float64][position][560 980.05 0]>
                <[float32][height][9.77]>
                <[float32][rotation][1.63]>
            >
            <[plant][element][311]
                <[string8][type][pine]>
                <[vector3_float64][position][546 980.92 0]>
                <[float32][height][14.42]>
                <[float32][rotation][4.66]>
            >
            <[plant][element][312]
                <[string8][type][oak]>
                <[vector3_float64][position][532 981.31 0]>
                <[float32][height][10.3]>
                <[float32][rotation][4.54]>
            >
            <[plant][element][313]
                <[string8][type][oak]>
                <[vector3_float64][position][518 979.32 0]>
                <[float32][height][10.38]>
                <[float32][rotation][2.08]>
            >
            <[plant][element][314]
                <[string8][type][pine]>
                <[vector3_float64][position][504 981.89 0]>
                <[float32][height][13.83]>
                <[float32][rotation][4.07]>
            >
            <[plant][element][315]
                <[string8][type][oak]>
                <[vector3_float64][position][490 979.5 0]>
                <[float32][height][9.99]>
                <[float32][rotation][5.95]>
            >
            <[plant][element][316]
                <[string8][type][oak]>
                <[vector3_float64][position][476 978.62 0]>
                <[float32][height][9.12]>
                <[float32][rotation][2.56]>
            >
            <[plant][element][317]
                <[string8][type][pine]>
                <[vector3_float64][position][462 979.68 0]>
                <[float32][height][13.9]>
                <[float32][rotation][5.58]>
            >
            <[plant][element][318]
                <[string8][type][oak]>
                <[vector3_float64][position][448 981.8 0]>
                <[float32][height][12.19]>
                <[float32][rotation][2.62]>
            >
            <[plant][element][319]
                <[string8][type][oak]>
                <[vector3_float64][position][434 981.96 0]>
                <[float32][height][12.68]>
                <[float32][rotation][5.2]>
            >
            <[plant][element][320]
                <[string8][type][pine]>
                <[vector3_float64][position][420 980.73 0]>
                <[float32][height][14.99]>
                <[float32][rotation][3.35]>
            >
            <[plant][element][321]
                <[string8][type][oak]>
                <[vector3_float64][position][406 979.46 0]>
                <[float32][height][10.34]>
                <[float32][rotation][0.33]>
            >
            <[plant][element][322]
                <[string8][type][oak]>
                <[vector3_float64][position][392 980.01 0]>
                <[float32][height][11.9]>
                <[float32][rotation][0.07]>
            >
            <[plant][element][323]
                <[string8][type][pine]>
                <[vector3_float64][position][378 978.65 0]>
                <[float32][height][14.69]>
                <[float32][rotation][1.55]>
            >
            <[plant][element][324]
                <[string8][type][oak]>
                <[vector3_float64][position][364 980.29 0]>
                <[float32][height][12.12]>
                <[float32][rotation][0.95]>
            >
            <[plant][element][325]
                <[string8][type][oak]>
                <[vector3_float64][position][350 980.98 0]>
                <[float32][height][10.54]>
                <[float32][rotation][2.16]>
            >
            <[plant][element][326]
                <[string8][type][pine]>
                <[vector3_float64][position][336 980.81 0]>
                <[float32][height][17.29]>
                <[float32][rotation][2.11]>
            >
            <[plant][element][327]
                <[string8][type][oak]>
                <[vector3_float64][position][322 979.14 0]>
                <[float32][height][11.98]>
                <[float32][rotation][2.68]>
            >
            <[plant][element][328]
                <[string8][type][oak]>
                <[vector3_float64][position][308 978.96 0]>
                <[float32][height][9.05]>
                <[float32][rotation][5.55]>
            >
            <[plant][element][329]
                <[string8][type][pine]>
                <[vector3_float64][position][294 979.72 0]>
                <[float32][height][15.46]>
                <[float32][rotation][5.52]>
            >
            <[plant][element][330]
                <[string8][type][oak]>
                <[vector3_float64][position][280 980.05 0]>
                <[float32][height][9.49]>
                <[float32][rotation][0.89]>
            >
            <[plant][element][331]
                <[string8][type][oak]>
                <[vector3_float64][position][266 981.74 0]>
                <[float32][height][11.2]>
                <[float32][rotation][2.19]>
            >
            <[plant][element][332]
                <[string8][type][pine]>
                <[vector3_float64][position][252 981.04 0]>
                <[float32][height][15.72]>
                <[float32][rotation][0.24]>
            >
            <[plant][element][333]
                <[string8][type][oak]>
                <[vector3_float64][position][238 978.97 0]>
                <[float32][height][11.98]>
                <[float32][rotation][1.34]>
            >
            <[plant][element][334]
                <[string8][type][oak]>
                <[vector3_float64][position][224 981.29 0]>
                <[float32][height][12.07]>
                <[float32][rotation][6.02]>
            >
            <[plant][element][335]
                <[string8][type][pine]>
                <[vector3_float64][position][210 978.79 0]>
                <[float32][height][17.28]>
                <[float32][rotation][4.89]>
            >
            <[plant][element][336]
                <[string8][type][oak]>
                <[vector3_float64][position][196 981.33 0]>
                <[float32][height][11.8]>
                <[float32][rotation][5.62]>
            >
            <[plant][element][337]
                <[string8][type][oak]>
                <[vector3_float64][position][182 980.31 0]>
                <[float32][height][10.32]>
                <[float32][rotation][4.92]>
            >
            <[plant][element][338]
                <[string8][type][pine]>
                <[vector3_float64][position][168 980.32 0]>
                <[float32][height][13.84]>
                <[float32][rotation][2.6]>
            >
            <[plant][element][339]
                <[string8][type][oak]>
                <[vector3_float64][position][154 979.02 0]>
                <[float32][height][9.79]>
                <[float32][rotation][4.07]>
            >
            <[plant][element][340]
                <[string8][type][oak]>
                <[vector3_float64][position][140 981.63 0]>
                <[float32][height][9.73]>
                <[float32][rotation][3.84]>
            >
            <[plant][element][341]
                <[string8][type][pine]>
                <[vector3_float64][position][126 979.82 0]>
                <[float32][height][17.4]>
                <[float32][rotation][4.98]>
            >
            <[plant][element][342]
                <[string8][type][oak]>
                <[vector3_float64][position][112 978.57 0]>
                <[float32][height][10.65]>
                <[float32][rotation][6.03]>
            >
            <[plant][element][343]
                <[string8][type][oak]>
                <[vector3_float64][position][98 981.63 0]>
                <[float32][height][10.66]>
                <[float32][rotation][4.87]>
            >
            <[plant][element][344]
                <[string8][type][pine]>
                <[vector3_float64][position][84 978.88 0]>
                <[float32][height][13.78]>
                <[float32][rotation][2.63]>
            >
            <[plant][element][345]
                <[string8][type][oak]>
                <[vector3_float64][position][70 980.99 0]>
                <[float32][height][10.98]>
                <[float32][rotation][4.04]>
            >
            <[plant][element][346]
                <[string8][type][oak]>
                <[vector3_float64][position][56 979.35 0]>
                <[float32][height][9.56]>
                <[float32][rotation][1.98]>
            >
            <[plant][element][347]
                <[string8][type][pine]>
                <[vector3_float64][position][42 981.2 0]>
                <[float32][height][17.26]>
                <[float32][rotation][1.04]>
            >
            <[plant][element][348]
                <[string8][type][oak]>
                <[vector3_float64][position][28 981.27 0]>
                <[float32][height][11.31]>
                <[float32][rotation][0.04]>
            >
            <[plant][element][349]
                <[string8][type][oak]>
                <[vector3_float64][position][14 980.15 0]>
                <[float32][height][10.1]>
                <[float32][rotation][1.73]>
            >
            <[plant][element][350]
                <[string8][type][pine]>
                <[vector3_float64][position][-0 981.32 0]>
                <[float32][height][14.69]>
                <[float32][rotation][1.01]>
            >
            <[plant][element][351]
                <[string8][type][oak]>
                <[vector3_float64][position][-14 980.23 0]>
                <[float32][height][10.14]>
                <[float32][rotation][2.29]>
            >
            <[plant][element][352]
                <[string8][type][oak]>
                <[vector3_float64][position][-28 981.39 0]>
                <[float32][height][11.21]>
                <[float32][rotation][1.81]>
            >
            <[plant][element][353]
                <[string8][type][pine]>
                <[vector3_float64][position][-42 981.61 0]>
                <[float32][height][14.88]>
                <[float32][rotation][0.26]>
            >
            <[plant][element][354]
                <[string8][type][oak]>
                <[vector3_float64][position][-56 981.17 0]>
                <[float32][height][9.53]>
                <[float32][rotation][5.62]>
            >
            <[plant][element][355]
                <[string8][type][oak]>
                <[vector3_float64][position][-70 978.49 0]>
                <[float32][height][10.05]>
                <[float32][rotation][3.83]>
            >
            <[plant][element][356]
                <[string8][type][pine]>
                <[vector3_float64][position][-84 980.75 0]>
                <[float32][height][17.42]>
                <[float32][rotation][6.13]>
            >
            <[plant][element][357]
                <[string8][type][oak]>
                <[vector3_float64][position][-98 980.12 0]>
                <[float32][height][12.67]>
                <[float32][rotation][5.93]>
            >
            <[plant][element][358]
                <[string8][type][oak]>
                <[vector3_float64][position][-112 981.97 0]>
                <[float32][height][12.03]>
                <[float32][rotation][3.1]>
            >
            <[plant][element][359]
                <[string8][type][pine]>
                <[vector3_float64][position][-126 981.69 0]>
                <[float32][height][16.78]>
                <[float32][rotation][4.78]>
            >
            <[plant][element][360]
                <[string8][type][oak]>
                <[vector3_float64][position][-140 980.65 0]>
                <[float32][height][9.71]>
                <[float32][rotation][3.82]>
            >
            <[plant][element][361]
                <[string8][type][oak]>
                <[vector3_float64][position][-154 981.88 0]>
                <[float32][height][10.06]>
                <[float32][rotation][2.36]>
            >
            <[plant][element][362]
                <[string8][type][pine]>
                <[vector3_float64][position][-168 980.96 0]>
                <[float32][height][14.08]>
                <[float32][rotation][4.82]>
            >
            <[plant][element][363]
                <[string8][type][oak]>
                <[vector3_float64][position][-182 980.97 0]>
                <[float32][height][10.39]>
                <[float32][rotation][1.54]>
            >
            <[plant][element][364]
                <[string8][type][oak]>
                <[vector3_float64][position][-196 979.85 0]>
                <[float32][height][9.21]>
                <[float32][rotation][6.15]>
            >
            <[plant][element][365]
                <[string8][type][pine]>
                <[vector3_float64][position][-210 979.81 0]>
                <[float32][height][15.45]>
                <[float32][rotation][4.36]>
            >
            <[plant][element][366]
                <[string8][type][oak]>
                <[vector3_float64][position][-224 979.5 0]>
                <[float32][height][10.45]>
                <[float32][rotation][3.49]>
            >
            <[plant][element][367]
                <[string8][type][oak]>
                <[vector3_float64][position][-238 979.56 0]>
                <[float32][height][10.2]>
                <[float32][rotation][3.05]>
            >
            <[plant][element][368]
                <[string8][type][pine]>
                <[vector3_float64][position][-252 979.97 0]>
                <[float32][height][14.98]>
                <[float32][rotation][0.81]>
            >
            <[plant][element][369]
                <[string8][type][oak]>
                <[vector3_float64][position][-266 980.27 0]>
                <[float32][height][9.3]>
                <[float32][rotation][1.72]>
            >
            <[plant][element][370]
                <[string8][type][oak]>
                <[vector3_float64][position][-280 978.83 0]>
                <[float32][height][10.55]>
                <[float32][rotation][4.29]>
            >
            <[plant][element][371]
                <[string8][type][pine]>
                <[vector3_float64][position][-294 980.09 0]>
                <[float32][height][14.27]>
                <[float32][rotation][3.68]>
            >
            <[plant][element][372]
                <[string8][type][oak]>
                <[vector3_float64][position][-308 981 0]>
                <[float32][height][11.82]>
                <[float32][rotation][2.02]>
            >
            <[plant][element][373]
                <[string8][type][oak]>
                <[vector3_float64][position][-322 978.83 0]>
                <[float32][height][9.48]>
                <[float32][rotation][5.36]>
            >
            <[plant][element][374]
                <[string8][type][pine]>
                <[vector3_float64][position][-336 978.31 0]>
                <[float32][height][17.7]>
                <[float32][rotation][4.33]>
            >
            <[plant][element][375]
                <[string8][type][oak]>
                <[vector3_float64][position][-350 979 0]>
                <[float32][height][10.66]>
                <[float32][rotation][1.26]>
            >
            <[plant][element][376]
                <[string8][type][oak]>
                <[vector3_float64][position][-364 981.99 0]>
                <[float32][height][12.63]>
                <[float32][rotation][4.23]>
            >
            <[plant][element][377]
                <[string8][type][pine]>
                <[vector3_float64][position][-378 980.37 0]>
                <[float32][height][16.19]>
                <[float32][rotation][2.06]>
            >
            <[plant][element][378]
                <[string8][type][oak]>
                <[vector3_float64][position][-392 981.92 0]>
                <[float32][height][10.46]>
                <[float32][rotation][4.13]>
            >
            <[plant][element][379]
                <[string8][type][oak]>
                <[vector3_float64][position][-406 979.47 0]>
                <[float32][height][10.84]>
                <[float32][rotation][5.57]>
            >
            <[plant][element][380]
                <[string8][type][pine]>
                <[vector3_float64][position][-420 979.15 0]>
                <[float32][height][14.45]>
                <[float32][rotation][2.33]>
            >
            <[plant][element][381]
                <[string8][type][oak]>
                <[vector3_float64][position][-434 979.19 0]>
                <[float32][height][11.83]>
                <[float32][rotation][2.02]>
            >
            <[plant][element][382]
                <[string8][type][oak]>
                <[vector3_float64][position][-448 979.5 0]>
                <[float32][height][12.25]>
                <[float32][rotation][4.16]>
            >
            <[plant][element][383]
                <[string8][type][pine]>
                <[vector3_float64][position][-462 979.27 0]>
                <[float32][height][15.59]>
                <[float32][rotation][2.29]>
            >
            <[plant][element][384]
                <[string8][type][oak]>
                <[vector3_float64][position][-476 978.64 0]>
                <[float32][height][10.29]>
                <[float32][rotation][3.92]>
            >
            <[plant][element][385]
                <[string8][type][oak]>
                <[vector3_float64][position][-490 980.28 0]>
                <[float32][height][11.18]>
                <[float32][rotation][0.91]>
            >
            <[plant][element][386]
                <[string8][type][pine]>
                <[vector3_float64][position][-504 978.75 0]>
                <[float32][height][13.85]>
                <[float32][rotation][4.18]>
            >
            <[plant][element][387]
                <[string8][type][oak]>
                <[vector3_float64][position][-518 979.02 0]>
                <[float32][height][12.86]>
                <[float32][rotation][2.89]>
            >
            <[plant][element][388]
                <[string8][type][oak]>
                <[vector3_float64][position][-532 981.95 0]>
                <[float32][height][11.31]>
                <[float32][rotation][5.14]>
            >
            <[plant][element][389]
                <[string8][type][pine]>
                <[vector3_float64][position][-546 979.42 0]>
                <[float32][height][16.97]>
                <[float32][rotation][0.16]>
            >
            <[plant][element][390]
                <[string8][type][oak]>
                <[vector3_float64][position][-560 980.3 0]>
                <[float32][height][9.34]>
                <[float32][rotation][5.52]>
            >
            <[plant][element][391]
                <[string8][type][oak]>
                <[vector3_float64][position][-574 981.34 0]>
                <[float32][height][12.61]>
                <[float32][rotation][4.4]>
            >
            <[plant][element][392]
                <[string8][type][pine]>
                <[vector3_float64][position][-588 979.48 0]>
                <[float32][height][13.22]>
                <[float32][rotation][3]>
            >
            <[plant][element][393]
                <[string8][type][oak]>
                <[vector3_float64][position][-602 981.4 0]>
                <[float32][height][11.24]>
                <[float32][rotation][4.34]>
            >
            <[plant][element][394]
                <[string8][type][oak]>
                <[vector3_float64][position][-616 981.82 0]>
                <[float32][height][11.15]>
                <[float32][rotation][5.64]>
            >
            <[plant][element][395]
                <[string8][type][pine]>
                <[vector3_float64][position][-630 980.16 0]>
                <[float32][height][15.62]>
                <[float32][rotation][4.97]>
            >
            <[plant][element][396]
                <[string8][type][oak]>
                <[vector3_float64][position][-644 980.11 0]>
                <[float32][height][10.8]>
                <[float32][rotation][0.15]>
            >
            <[plant][element][397]
                <[string8][type][oak]>
                <[vector3_float64][position][-658 979.93 0]>
                <[float32][height][9.08]>
                <[float32][rotation][4.25]>
            >
            <[plant][element][398]
                <[string8][type][pine]>
                <[vector3_float64][position][-672 981.77 0]>
                <[float32][height][16.54]>
                <[float32][rotation][1.09]>
            >
            <[plant][element][399]
                <[string8][type][oak]>
                <[vector3_float64][position][-686 980.86 0]>
                <[float32][height][12.07]>
                <[float32][rotation][2.97]>
            >
            <[plant][element][400]
                <[string8][type][oak]>
                <[vector3_float64][position][-700 978.2 0]>
                <[float32][height][10.95]>
                <[float32][rotation][2.87]>
            >
            <[plant][element][401]
                <[string8][type][pine]>
                <[vector3_float64][position][-714 980.44 0]>
                <[float32][height][16.02]>
                <[float32][rotation][6.12]>
            >
            <[plant][element][402]
                <[string8][type][oak]>
                <[vector3_float64][position][-728 978.4 0]>
                <[float32][height][9.51]>
                <[float32][rotation][3.63]>
            >
            <[plant][element][403]
                <[string8][type][oak]>
                <[vector3_float64][position][-742 980.44 0]>
                <[float32][height][12.8]>
                <[float32][rotation][3.01]>
            >
            <[plant][element][404]
                <[string8][type][pine]>
                <[vector3_float64][position][-756 980.09 0]>
                <[float32][height][13.02]>
                <[float32][rotation][2.54]>
            >
            <[plant][element][405]
                <[string8][type][oak]>
                <[vector3_float64][position][-770 979.62 0]>
                <[float32][height][9.48]>
                <[float32][rotation][5.37]>
            >
            <[plant][element][406]
                <[string8][type][oak]>
                <[vector3_float64][position][-784 980.81 0]>
                <[float32][height][10.37]>
                <[float32][rotation][1]>
            >
            <[plant][element][407]
                <[string8][type][pine]>
                <[vector3_float64][position][-798 978.34 0]>
                <[float32][height][14.44]>
                <[float32][rotation][3.68]>
            >
            <[plant][element][408]
                <[string8][type][oak]>
                <[vector3_float64][position][-812 981.37 0]>
                <[float32][height][11.29]>
                <[float32][rotation][1.24]>
            >
            <[plant][element][409]
                <[string8][type][oak]>
                <[vector3_float64][position][-826 980.61 0]>
                <[float32][height][10.11]>
                <[float32][rotation][0.12]>
            >
            <[plant][element][410]
                <[string8][type][pine]>
                <[vector3_float64][position][-840 981.65 0]>
                <[float32][height][15.82]>
                <[float32][rotation][2.14]>
            >
            <[plant][element][411]
                <[string8][type][oak]>
                <[vector3_float64][position][-854 981.29 0]>
                <[float32][height][10.92]>
                <[float32][rotation][6.19]>
            >
            <[plant][element][412]
                <[string8][type][oak]>
                <[vector3_float64][position][-868 978.97 0]>
                <[float32][height][12.91]>
                <[float32][rotation][5.65]>
            >
            <[plant][element][413]
                <[string8][type][pine]>
                <[vector3_float64][position][-882 979.79 0]>
                <[float32][height][15.48]>
                <[float32][rotation][2.44]>
            >
            <[plant][element][414]
                <[string8][type][oak]>
                <[vector3_float64][position][-896 978.29 0]>
                <[float32][height][9.23]>
                <[float32][rotation][0.88]>
            >
            <[plant][element][415]
                <[string8][type][oak]>
                <[vector3_float64][position][-910 978.56 0]>
                <[float32][height][12.1]>
                <[float32][rotation][3.01]>
            >
            <[plant][element][416]
                <[string8][type][pine]>
                <[vector3_float64][position][-924 979.48 0]>
                <[float32][height][15.82]>
                <[float32][rotation][2.99]>
            >
            <[plant][element][417]
                <[string8][type][oak]>
                <[vector3_float64][position][-938 978.16 0]>
                <[float32][height][12.88]>
                <[float32][rotation][1.06]>
            >
            <[plant][element][418]
                <[string8][type][oak]>
                <[vector3_float64][position][-952 981.94 0]>
                <[float32][height][10.04]>
                <[float32][rotation][1.15]>
            >
            <[plant][element][419]
                <[string8][type][pine]>
                <[vector3_float64][position][-966 981.14 0]>
                <[float32][height][14.02]>
                <[float32][rotation][1.21]>
            >
            <[plant][element][420]
                <[string8][type][pine]>
                <[vector3_float64][position][-978.39 980 0]>
                <[float32][height][15.39]>
                <[float32][rotation][3.06]>
            >
            <[plant][element][421]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.81 966 0]>
                <[float32][height][10.39]>
                <[float32][rotation][0.38]>
            >
            <[plant][element][422]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.39 952 0]>
                <[float32][height][12.28]>
                <[float32][rotation][3.67]>
            >
            <[plant][element][423]
                <[string8][type][pine]>
                <[vector3_float64][position][-980.73 938 0]>
                <[float32][height][17.39]>
                <[float32][rotation][5.33]>
            >
            <[plant][element][424]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.76 924 0]>
                <[float32][height][9.83]>
                <[float32][rotation][0.14]>
            >
            <[plant][element][425]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.91 910 0]>
                <[float32][height][11.08]>
                <[float32][rotation][4.3]>
            >
            <[plant][element][426]
                <[string8][type][pine]>
                <[vector3_float64][position][-981.54 896 0]>
                <[float32][height][13.47]>
                <[float32][rotation][6.04]>
            >
            <[plant][element][427]
                <[string8][type][oak]>
                <[vector3_float64][position][-978.33 882 0]>
                <[float32][height][11.22]>
                <[float32][rotation][4.86]>
            >
            <[plant][element][428]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.95 868 0]>
                <[float32][height][9.11]>
                <[float32][rotation][4.82]>
            >
            <[plant][element][429]
                <[string8][type][pine]>
                <[vector3_float64][position][-979.55 854 0]>
                <[float32][height][14.81]>
                <[float32][rotation][3.92]>
            >
            <[plant][element][430]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.68 840 0]>
                <[float32][height][12.21]>
                <[float32][rotation][1.02]>
            >
            <[plant][element][431]
                <[string8][type][oak]>
                <[vector3_float64][position][-978.91 826 0]>
                <[float32][height][12.44]>
                <[float32][rotation][1.11]>
            >
            <[plant][element][432]
                <[string8][type][pine]>
                <[vector3_float64][position][-979.95 812 0]>
                <[float32][height][13.89]>
                <[float32][rotation][2.39]>
            >
            <[plant][element][433]
                <[string8][type][oak]>
                <[vector3_float64][position][-978.83 798 0]>
                <[float32][height][10.74]>
                <[float32][rotation][4.2]>
            >
            <[plant][element][434]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.98 784 0]>
                <[float32][height][12.41]>
                <[float32][rotation][2.93]>
            >
            <[plant][element][435]
                <[string8][type][pine]>
                <[vector3_float64][position][-980.61 770 0]>
                <[float32][height][17.31]>
                <[float32][rotation][2.43]>
            >
            <[plant][element][436]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.86 756 0]>
                <[float32][height][12.7]>
                <[float32][rotation][3.87]>
            >
            <[plant][element][437]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.34 742 0]>
                <[float32][height][12.9]>
                <[float32][rotation][0.78]>
            >
            <[plant][element][438]
                <[string8][type][pine]>
                <[vector3_float64][position][-981.85 728 0]>
                <[float32][height][15.59]>
                <[float32][rotation][2.18]>
            >
            <[plant][element][439]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.26 714 0]>
                <[float32][height][12.68]>
                <[float32][rotation][0.47]>
            >
            <[plant][element][440]
                <[string8][type][oak]>
                <[vector3_float64][position][-978.17 700 0]>
                <[float32][height][12.36]>
                <[float32][rotation][5.27]>
            >
            <[plant][element][441]
                <[string8][type][pine]>
                <[vector3_float64][position][-979.85 686 0]>
                <[float32][height][16.44]>
                <[float32][rotation][1.88]>
            >
            <[plant][element][442]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.84 672 0]>
                <[float32][height][11.12]>
                <[float32][rotation][0.32]>
            >
            <[plant][element][443]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.58 658 0]>
                <[float32][height][12.84]>
                <[float32][rotation][4.18]>
            >
            <[plant][element][444]
                <[string8][type][pine]>
                <[vector3_float64][position][-979.53 644 0]>
                <[float32][height][17.55]>
                <[float32][rotation][5.56]>
            >
            <[plant][element][445]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.77 630 0]>
                <[float32][height][9.73]>
                <[float32][rotation][3.37]>
            >
            <[plant][element][446]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.83 616 0]>
                <[float32][height][11.98]>
                <[float32][rotation][3.61]>
            >
            <[plant][element][447]
                <[string8][type][pine]>
                <[vector3_float64][position][-978.58 602 0]>
                <[float32][height][16.04]>
                <[float32][rotation][2.72]>
            >
            <[plant][element][448]
                <[string8][type][oak]>
                <[vector3_float64][position][-981 588 0]>
                <[float32][height][10.35]>
                <[float32][rotation][2.6]>
            >
            <[plant][element][449]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.71 574 0]>
                <[float32][height][9.23]>
                <[float32][rotation][2.35]>
            >
            <[plant][element][450]
                <[string8][type][pine]>
                <[vector3_float64][position][-980.51 560 0]>
                <[float32][height][15.06]>
                <[float32][rotation][5.16]>
            >
            <[plant][element][451]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.42 546 0]>
                <[float32][height][12.5]>
                <[float32][rotation][0.18]>
            >
            <[plant][element][452]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.5 532 0]>
                <[float32][height][9.6]>
                <[float32][rotation][1.14]>
            >
            <[plant][element][453]
                <[string8][type][pine]>
                <[vector3_float64][position][-979.94 518 0]>
                <[float32][height][17.68]>
                <[float32][rotation][4.56]>
            >
            <[plant][element][454]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.71 504 0]>
                <[float32][height][10.1]>
                <[float32][rotation][6.1]>
            >
            <[plant][element][455]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.51 490 0]>
                <[float32][height][10.08]>
                <[float32][rotation][2.46]>
            >
            <[plant][element][456]
                <[string8][type][pine]>
                <[vector3_float64][position][-978.24 476 0]>
                <[float32][height][17.82]>
                <[float32][rotation][5.74]>
            >
            <[plant][element][457]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.94 462 0]>
                <[float32][height][9.18]>
                <[float32][rotation][1.04]>
            >
            <[plant][element][458]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.74 448 0]>
                <[float32][height][12.89]>
                <[float32][rotation][2.5]>
            >
            <[plant][element][459]
                <[string8][type][pine]>
                <[vector3_float64][position][-979.32 434 0]>
                <[float32][height][15.81]>
                <[float32][rotation][1.96]>
            >
            <[plant][element][460]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.06 420 0]>
                <[float32][height][11.11]>
                <[float32][rotation][4.36]>
            >
            <[plant][element][461]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.16 406 0]>
                <[float32][height][9.25]>
                <[float32][rotation][4.38]>
            >
            <[plant][element][462]
                <[string8][type][pine]>
                <[vector3_float64][position][-980.07 392 0]>
                <[float32][height][15.42]>
                <[float32][rotation][4]>
            >
            <[plant][element][463]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.53 378 0]>
                <[float32][height][11.3]>
                <[float32][rotation][0.72]>
            >
            <[plant][element][464]
                <[string8][type][oak]>
                <[vector3_float64][position][-978.36 364 0]>
                <[float32][height][12.52]>
                <[float32][rotation][0.27]>
            >
            <[plant][element][465]
                <[string8][type][pine]>
                <[vector3_float64][position][-979.84 350 0]>
                <[float32][height][14.74]>
                <[float32][rotation][3.73]>
            >
            <[plant][element][466]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.8 336 0]>
                <[float32][height][11.42]>
                <[float32][rotation][1.46]>
            >
            <[plant][element][467]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.94 322 0]>
                <[float32][height][11.83]>
                <[float32][rotation][1.22]>
            >
            <[plant][element][468]
                <[string8][type][pine]>
                <[vector3_float64][position][-978.55 308 0]>
                <[float32][height][14.3]>
                <[float32][rotation][0.62]>
            >
            <[plant][element][469]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.28 294 0]>
                <[float32][height][12.18]>
                <[float32][rotation][1.17]>
            >
            <[plant][element][470]
                <[string8][type][oak]>
                <[vector3_float64][position][-978.98 280 0]>
                <[float32][height][11.77]>
                <[float32][rotation][3.12]>
            >
            <[plant][element][471]
                <[string8][type][pine]>
                <[vector3_float64][position][-978.88 266 0]>
                <[float32][height][13.48]>
                <[float32][rotation][2.47]>
            >
            <[plant][element][472]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.74 252 0]>
                <[float32][height][9.46]>
                <[float32][rotation][3.69]>
            >
            <[plant][element][473]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.23 238 0]>
                <[float32][height][12.6]>
                <[float32][rotation][4.43]>
            >
            <[plant][element][474]
                <[string8][type][pine]>
                <[vector3_float64][position][-979.38 224 0]>
                <[float32][height][13.72]>
                <[float32][rotation][3.04]>
            >
            <[plant][element][475]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.58 210 0]>
                <[float32][height][11.36]>
                <[float32][rotation][2.85]>
            >
            <[plant][element][476]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.52 196 0]>
                <[float32][height][12.23]>
                <[float32][rotation][3.17]>
            >
            <[plant][element][477]
                <[string8][type][pine]>
                <[vector3_float64][position][-978.86 182 0]>
                <[float32][height][17.11]>
                <[float32][rotation][3.35]>
            >
            <[plant][element][478]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.79 168 0]>
                <[float32][height][10.46]>
                <[float32][rotation][4.49]>
            >
            <[plant][element][479]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.05 154 0]>
                <[float32][height][12.84]>
                <[float32][rotation][0.22]>
            >
            <[plant][element][480]
                <[string8][type][pine]>
                <[vector3_float64][position][-979.67 140 0]>
                <[float32][height][17.51]>
                <[float32][rotation][4.1]>
            >
            <[plant][element][481]
                <[string8][type][oak]>
                <[vector3_float64][position][-978.99 126 0]>
                <[float32][height][10.87]>
                <[float32][rotation][2.97]>
            >
            <[plant][element][482]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.29 112 0]>
                <[float32][height][9.82]>
                <[float32][rotation][2.95]>
            >
            <[plant][element][483]
                <[string8][type][pine]>
                <[vector3_float64][position][-980.14 98 0]>
                <[float32][height][13.08]>
                <[float32][rotation][0.11]>
            >
            <[plant][element][484]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.55 84 0]>
                <[float32][height][9.46]>
                <[float32][rotation][3.09]>
            >
            <[plant][element][485]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.03 70 0]>
                <[float32][height][12.71]>
                <[float32][rotation][5.65]>
            >
            <[plant][element][486]
                <[string8][type][pine]>
                <[vector3_float64][position][-978.72 56 0]>
                <[float32][height][13.45]>
                <[float32][rotation][4.19]>
            >
            <[plant][element][487]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.17 42 0]>
                <[float32][height][11.22]>
                <[float32][rotation][0.57]>
            >
            <[plant][element][488]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.05 28 0]>
                <[float32][height][10.25]>
                <[float32][rotation][6.04]>
            >
            <[plant][element][489]
                <[string8][type][pine]>
                <[vector3_float64][position][-981.29 14 0]>
                <[float32][height][17.02]>
                <[float32][rotation][5.65]>
            >
            <[plant][element][490]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.82 -0 0]>
                <[float32][height][10.36]>
                <[float32][rotation][4.17]>
            >
            <[plant][element][491]
                <[string8][type][oak]>
                <[vector3_float64][position][-978.84 -14 0]>
                <[float32][height][10.23]>
                <[float32][rotation][5.32]>
            >
            <[plant][element][492]
                <[string8][type][pine]>
                <[vector3_float64][position][-978.85 -28 0]>
                <[float32][height][13.74]>
                <[float32][rotation][1.14]>
            >
            <[plant][element][493]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.12 -42 0]>
                <[float32][height][9.75]>
                <[float32][rotation][4.81]>
            >
            <[plant][element][494]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.08 -56 0]>
                <[float32][height][10.62]>
                <[float32][rotation][3]>
            >
            <[plant][element][495]
                <[string8][type][pine]>
                <[vector3_float64][position][-980.99 -70 0]>
                <[float32][height][14.51]>
                <[float32][rotation][5.54]>
            >
            <[plant][element][496]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.86 -84 0]>
                <[float32][height][9.82]>
                <[float32][rotation][1.43]>
            >
            <[plant][element][497]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.61 -98 0]>
                <[float32][height][10.58]>
                <[float32][rotation][2.75]>
            >
            <[plant][element][498]
                <[string8][type][pine]>
                <[vector3_float64][position][-978.95 -112 0]>
                <[float32][height][13.05]>
                <[float32][rotation][1.7]>
            >
            <[plant][element][499]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.6 -126 0]>
                <[float32][height][10.38]>
                <[float32][rotation][3.87]>
            >
            <[plant][element][500]
                <[string8][type][oak]>
                <[vector3_float64][position][-978.62 -140 0]>
                <[float32][height][12.03]>
                <[float32][rotation][2.44]>
            >
            <[plant][element][501]
                <[string8][type][pine]>
                <[vector3_float64][position][-979.08 -154 0]>
                <[float32][height][16.56]>
                <[float32][rotation][4.85]>
            >
            <[plant][element][502]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.36 -168 0]>
                <[float32][height][10.68]>
                <[float32][rotation][0.74]>
            >
            <[plant][element][503]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.79 -182 0]>
                <[float32][height][10.95]>
                <[float32][rotation][5.28]>
            >
            <[plant][element][504]
                <[string8][type][pine]>
                <[vector3_float64][position][-980.42 -196 0]>
                <[float32][height][15.48]>
                <[float32][rotation][3.63]>
            >
            <[plant][element][505]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.48 -210 0]>
                <[float32][height][11.89]>
                <[float32][rotation][4.57]>
            >
            <[plant][element][506]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.24 -224 0]>
                <[float32][height][10.43]>
                <[float32][rotation][2.23]>
            >
            <[plant][element][507]
                <[string8][type][pine]>
                <[vector3_float64][position][-978.3 -238 0]>
                <[float32][height][16.51]>
                <[float32][rotation][1.32]>
            >
            <[plant][element][508]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.14 -252 0]>
                <[float32][height][12.38]>
                <[float32][rotation][5.22]>
            >
            <[plant][element][509]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.56 -266 0]>
                <[float32][height][12.93]>
                <[float32][rotation][5.32]>
            >
            <[plant][element][510]
                <[string8][type][pine]>
                <[vector3_float64][position][-981.99 -280 0]>
                <[float32][height][14.21]>
                <[float32][rotation][0.46]>
            >
            <[plant][element][511]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.92 -294 0]>
                <[float32][height][9.65]>
                <[float32][rotation][1.04]>
            >
            <[plant][element][512]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.33 -308 0]>
                <[float32][height][11.9]>
                <[float32][rotation][0.28]>
            >
            <[plant][element][513]
                <[string8][type][pine]>
                <[vector3_float64][position][-978.04 -322 0]>
                <[float32][height][13.66]>
                <[float32][rotation][3.96]>
            >
            <[plant][element][514]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.52 -336 0]>
                <[float32][height][12.2]>
                <[float32][rotation][3.35]>
            >
            <[plant][element][515]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.68 -350 0]>
                <[float32][height][12.23]>
                <[float32][rotation][0.23]>
            >
            <[plant][element][516]
                <[string8][type][pine]>
                <[vector3_float64][position][-981.65 -364 0]>
                <[float32][height][17.25]>
                <[float32][rotation][2.51]>
            >
            <[plant][element][517]
                <[string8][type][oak]>
                <[vector3_float64][position][-978.82 -378 0]>
                <[float32][height][11.85]>
                <[float32][rotation][4.16]>
            >
            <[plant][element][518]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.91 -392 0]>
                <[float32][height][9.92]>
                <[float32][rotation][3.54]>
            >
            <[plant][element][519]
                <[string8][type][pine]>
                <[vector3_float64][position][-978.08 -406 0]>
                <[float32][height][13.51]>
                <[float32][rotation][1.8]>
            >
            <[plant][element][520]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.23 -420 0]>
                <[float32][height][12.83]>
                <[float32][rotation][0.74]>
            >
            <[plant][element][521]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.22 -434 0]>
                <[float32][height][9.94]>
                <[float32][rotation][3.78]>
            >
            <[plant][element][522]
                <[string8][type][pine]>
                <[vector3_float64][position][-979.26 -448 0]>
                <[float32][height][15.19]>
                <[float32][rotation][1.44]>
            >
            <[plant][element][523]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.08 -462 0]>
                <[float32][height][9.75]>
                <[float32][rotation][0.96]>
            >
            <[plant][element][524]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.92 -476 0]>
                <[float32][height][11.16]>
                <[float32][rotation][3.09]>
            >
            <[plant][element][525]
                <[string8][type][pine]>
                <[vector3_float64][position][-981.37 -490 0]>
                <[float32][height][14.55]>
                <[float32][rotation][2.5]>
            >
            <[plant][element][526]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.8 -504 0]>
                <[float32][height][9.23]>
                <[float32][rotation][2.06]>
            >
            <[plant][element][527]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.45 -518 0]>
                <[float32][height][12.27]>
                <[float32][rotation][0.94]>
            >
            <[plant][element][528]
                <[string8][type][pine]>
                <[vector3_float64][position][-979.23 -532 0]>
                <[float32][height][17.86]>
                <[float32][rotation][2.25]>
            >
            <[plant][element][529]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.82 -546 0]>
                <[float32][height][12.54]>
                <[float32][rotation][2.17]>
            >
            <[plant][element][530]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.77 -560 0]>
                <[float32][height][10.06]>
                <[float32][rotation][3.12]>
            >
            <[plant][element][531]
                <[string8][type][pine]>
                <[vector3_float64][position][-980.85 -574 0]>
                <[float32][height][16.87]>
                <[float32][rotation][1.2]>
            >
            <[plant][element][532]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.63 -588 0]>
                <[float32][height][9.47]>
                <[float32][rotation][2.59]>
            >
            <[plant][element][533]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.35 -602 0]>
                <[float32][height][12.48]>
                <[float32][rotation][5.13]>
            >
            <[plant][element][534]
                <[string8][type][pine]>
                <[vector3_float64][position][-981.21 -616 0]>
                <[float32][height][15.91]>
                <[float32][rotation][6.18]>
            >
            <[plant][element][535]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.47 -630 0]>
                <[float32][height][11.63]>
                <[float32][rotation][1.87]>
            >
            <[plant][element][536]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.21 -644 0]>
                <[float32][height][12.15]>
                <[float32][rotation][0.5]>
            >
            <[plant][element][537]
                <[string8][type][pine]>
                <[vector3_float64][position][-979.21 -658 0]>
                <[float32][height][16.59]>
                <[float32][rotation][5.08]>
            >
            <[plant][element][538]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.12 -672 0]>
                <[float32][height][9.81]>
                <[float32][rotation][2.48]>
            >
            <[plant][element][539]
                <[string8][type][oak]>
                <[vector3_float64][position][-980.54 -686 0]>
                <[float32][height][10.07]>
                <[float32][rotation][0.76]>
            >
            <[plant][element][540]
                <[string8][type][pine]>
                <[vector3_float64][position][-979.43 -700 0]>
                <[float32][height][16.24]>
                <[float32][rotation][5.17]>
            >
            <[plant][element][541]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.63 -714 0]>
                <[float32][height][11.99]>
                <[float32][rotation][4.07]>
            >
            <[plant][element][542]
                <[string8][type][oak]>
                <[vector3_float64][position][-978.24 -728 0]>
                <[float32][height][11.11]>
                <[float32][rotation][5.83]>
            >
            <[plant][element][543]
                <[string8][type][pine]>
                <[vector3_float64][position][-978.44 -742 0]>
                <[float32][height][17.7]>
                <[float32][rotation][4.95]>
            >
            <[plant][element][544]
                <[string8][type][oak]>
                <[vector3_float64][position][-978.72 -756 0]>
                <[float32][height][10.89]>
                <[float32][rotation][0.54]>
            >
            <[plant][element][545]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.88 -770 0]>
                <[float32][height][10]>
                <[float32][rotation][2.94]>
            >
            <[plant][element][546]
                <[string8][type][pine]>
                <[vector3_float64][position][-980.76 -784 0]>
                <[float32][height][17.69]>
                <[float32][rotation][5.87]>
            >
            <[plant][element][547]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.88 -798 0]>
                <[float32][height][11.26]>
                <[float32][rotation][4.98]>
            >
            <[plant][element][548]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.83 -812 0]>
                <[float32][height][12.13]>
                <[float32][rotation][1.73]>
            >
            <[plant][element][549]
                <[string8][type][pine]>
                <[vector3_float64][position][-979.75 -826 0]>
                <[float32][height][16.44]>
                <[float32][rotation][1.9]>
            >
            <[plant][element][550]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.2 -840 0]>
                <[float32][height][12.98]>
                <[float32][rotation][5.13]>
            >
            <[plant][element][551]
                <[string8][type][oak]>
                <[vector3_float64][position][-978.8 -854 0]>
                <[float32][height][9.66]>
                <[float32][rotation][5.66]>
            >
            <[plant][element][552]
                <[string8][type][pine]>
                <[vector3_float64][position][-981.74 -868 0]>
                <[float32][height][14.52]>
                <[float32][rotation][2.98]>
            >
            <[plant][element][553]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.69 -882 0]>
                <[float32][height][11.14]>
                <[float32][rotation][5.92]>
            >
            <[plant][element][554]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.98 -896 0]>
                <[float32][height][11.35]>
                <[float32][rotation][3.67]>
            >
            <[plant][element][555]
                <[string8][type][pine]>
                <[vector3_float64][position][-981.45 -910 0]>
                <[float32][height][14.22]>
                <[float32][rotation][2.06]>
            >
            <[plant][element][556]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.8 -924 0]>
                <[float32][height][12.22]>
                <[float32][rotation][4.94]>
            >
            <[plant][element][557]
                <[string8][type][oak]>
                <[vector3_float64][position][-981.51 -938 0]>
                <[float32][height][11.1]>
                <[float32][rotation][5.46]>
            >
            <[plant][element][558]
                <[string8][type][pine]>
                <[vector3_float64][position][-981.77 -952 0]>
                <[float32][height][16.77]>
                <[float32][rotation][3.79]>
            >
            <[plant][element][559]
                <[string8][type][oak]>
                <[vector3_float64][position][-979.26 -966 0]>
                <[float32][height][10.16]>
                <[float32][rotation][4.2]>
            >
            <[plant][element][560]
                <[string8][type][oak]>
                <[vector3_float64][position][-68.32 -50 0]>
                <[float32][height][9.03]>
                <[float32][rotation][1.26]>
            >
            <[plant][element][561]
                <[string8][type][oak]>
                <[vector3_float64][position][-72.14 -48.04 0]>
                <[float32][height][10.5]>
                <[float32][rotation][1.81]>
            >
            <[plant][element][562]
                <[string8][type][pine]>
                <[vector3_float64][position][-69.67 -53.74 0]>
                <[float32][height][13.6]>
                <[float32][rotation][5.72]>
            >
            <[plant][element][563]
                <[string8][type][oak]>
                <[vector3_float64][position][-67.3 -46.48 0]>
                <[float32][height][10.44]>
                <[float32][rotation][0.93]>
            >
            <[plant][element][564]
                <[string8][type][oak]>
                <[vector3_float64][position][-74.95 -50.88 0]>
                <[float32][height][9.69]>
                <[float32][rotation][6.08]>
            >
            <[plant][element][565]
                <[string8][type][oak]>
                <[vector3_float64][position][-65.31 -52.99 0]>
                <[float32][height][8.65]>
                <[float32][rotation][1.84]>
            >
            <[plant][element][566]
                <[string8][type][oak]>
                <[vector3_float64][position][-71.57 -44.16 0]>
                <[float32][height][9.13]>
                <[float32][rotation][6.26]>
            >
            <[plant][element][567]
                <[string8][type][pine]>
                <[vector3_float64][position][-72.99 -55.76 0]>
                <[float32][height][13.95]>
                <[float32][rotation][4.16]>
            >
            <[plant][element][568]
                <[string8][type][oak]>
                <[vector3_float64][position][-63.5 -47.63 0]>
                <[float32][height][10.13]>
                <[float32][rotation][2.85]>
            >
            <[plant][element][569]
                <[string8][type][oak]>
                <[vector3_float64][position][-76.76 -47.21 0]>
                <[float32][height][10.3]>
                <[float32][rotation][2.42]>
            >
            <[plant][element][570]
                <[string8][type][oak]>
                <[vector3_float64][position][-66.74 -56.96 0]>
                <[float32][height][8.69]>
                <[float32][rotation][3.84]>
            >
            <[plant][element][571]
                <[string8][type][oak]>
                <[vector3_float64][position][-67.59 -42.33 0]>
                <[float32][height][8.3]>
                <[float32][rotation][1.4]>
            >
            <[plant][element][572]
                <[string8][type][pine]>
                <[vector3_float64][position][-77.26 -54.2 0]>
                <[float32][height][12.95]>
                <[float32][rotation][3.12]>
            >
            <[plant][element][573]
                <[string8][type][oak]>
                <[vector3_float64][position][-61.49 -51.87 0]>
                <[float32][height][10.53]>
                <[float32][rotation][3.61]>
            >
            <[plant][element][574]
                <[string8][type][oak]>
                <[vector3_float64][position][-75.19 -42.61 0]>
                <[float32][height][9.11]>
                <[float32][rotation][2.17]>
            >
            <[plant][element][575]
                <[string8][type][oak]>
                <[vector3_float64][position][-71.2 -59.26 0]>
                <[float32][height][11.56]>
                <[float32][rotation][4.95]>
            >
            <[plant][element][576]
                <[string8][type][oak]>
                <[vector3_float64][position][-62.63 -43.79 0]>
                <[float32][height][9.74]>
                <[float32][rotation][2.68]>
            >
            <[plant][element][577]
                <[string8][type][pine]>
                <[vector3_float64][position][-79.91 -49.59 0]>
                <[float32][height][15.58]>
                <[float32][rotation][4.4]>
            >
            <[plant][element][578]
                <[string8][type][oak]>
                <[vector3_float64][position][-62.77 -57.2 0]>
                <[float32][height][10.02]>
                <[float32][rotation][1.87]>
            >
            <[plant][element][579]
                <[string8][type][oak]>
                <[vector3_float64][position][-70.48 -39.54 0]>
                <[float32][height][9.68]>
                <[float32][rotation][3.88]>
            >
            <[plant][element][580]
                <[string8][type][oak]>
                <[vector3_float64][position][-76.88 -58.24 0]>
                <[float32][height][11.6]>
                <[float32][rotation][5.11]>
            >
            <[plant][element][581]
                <[string8][type][oak]>
                <[vector3_float64][position][-59.1 -48.53 0]>
                <[float32][height][10.75]>
                <[float32][rotation][1.27]>
            >
            <[plant][element][582]
                <[string8][type][pine]>
                <[vector3_float64][position][-79.23 -43.57 0]>
                <[float32][height][13.3]>
                <[float32][rotation][3.06]>
            >
            <[plant][element][583]
                <[string8][type][oak]>
                <[vector3_float64][position][-67.48 -61.22 0]>
                <[float32][height][10.02]>
                <[float32][rotation][5.92]>
            >
            <[plant][element][584]
                <[string8][type][oak]>
                <[vector3_float64][position][-64.16 -39.81 0]>
                <[float32][height][9.88]>
                <[float32][rotation][0.1]>
            >
            <[plant][element][585]
                <[string8][type][oak]>
                <[vector3_float64][position][-81.41 -53.64 0]>
                <[float32][height][12.55]>
                <[float32][rotation][1.19]>
            >
            <[plant][element][586]
                <[string8][type][oak]>
                <[vector3_float64][position][-58.92 -55.12 0]>
                <[float32][height][9.4]>
                <[float32][rotation][0.34]>
            >
            <[plant][element][587]
                <[string8][type][pine]>
                <[vector3_float64][position][-74.8 -38.53 0]>
                <[float32][height][14.99]>
                <[float32][rotation][5.89]>
            >
            <[plant][element][588]
                <[string8][type][oak]>
                <[vector3_float64][position][-74.29 -61.91 0]>
                <[float32][height][8.55]>
                <[float32][rotation][3.51]>
            >
            <[plant][element][589]
                <[string8][type][oak]>
                <[vector3_float64][position][-58.6 -44.01 0]>
                <[float32][height][11.74]>
                <[float32][rotation][5.15]>
            >
            <[plant][element][590]
                <[string8][type][oak]>
                <[vector3_float64][position][-82.67 -46.66 0]>
                <[float32][height][9.15]>
                <[float32][rotation][1.83]>
            >
            <[plant][element][591]
                <[string8][type][oak]>
                <[vector3_float64][position][-62.8 -61.2 0]>
                <[float32][height][12.41]>
                <[float32][rotation][0.09]>
            >
            <[plant][element][592]
                <[string8][type][pine]>
                <[vector3_float64][position][-67.71 -36.67 0]>
                <[float32][height][13.1]>
                <[float32][rotation][1.92]>
            >
            <[plant][element][593]
                <[string8][type][oak]>
                <[vector3_float64][position][-80.85 -58.41 0]>
                <[float32][height][10.56]>
                <[float32][rotation][0.03]>
            >
            <[plant][element][594]
                <[string8][type][oak]>
                <[vector3_float64][position][-56.12 -51.15 0]>
                <[float32][height][12.26]>
                <[float32][rotation][3.02]>
            >
            <[plant][element][595]
                <[string8][type][oak]>
                <[vector3_float64][position][-79.6 -39.63 0]>
                <[float32][height][12.48]>
                <[float32][rotation][2.68]>
            >
            <[plant][element][596]
                <[string8][type][oak]>
                <[vector3_float64][position][-69.93 -64.33 0]>
                <[float32][height][11.13]>
                <[float32][rotation][2.89]>
            >
            <[plant][element][597]
                <[string8][type][pine]>
                <[vector3_float64][position][-60.24 -39.24 0]>
                <[float32][height][13.06]>
                <[float32][rotation][2.61]>
            >
            <[plant][element][598]
                <[string8][type][oak]>
                <[vector3_float64][position][-84.65 -51.36 0]>
                <[float32][height][11.37]>
                <[float32][rotation][3.41]>
            >
            <[plant][element][599]
                <[string8][type][oak]>
                <[vector3_float64][position][-58.13 -59.01 0]>
                <[float32][height][12.57]>
                <[float32][rotation][1.18]>
            >
        >
    >
>
